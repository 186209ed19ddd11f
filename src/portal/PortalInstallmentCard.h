#pragma once

#include "core/RowMap.h"

#include <QDateTime>
#include <QWidget>

class QLabel;

namespace velto::portal {

// One installment of a linked merchant: the item, the due date, the remaining, paid and periodic
// amounts, "عرض التفاصيل" and, in the top left corner, the late or active badge. A late card has
// a red-tinted border.
class PortalInstallmentCard : public QWidget
{
    Q_OBJECT
public:
    PortalInstallmentCard(const RowMap& installment, const QDateTime& now, QWidget* parent = nullptr);

    bool late() const { return m_late; }
    QString badgeText() const;

signals:
    void detailsRequested(const velto::RowMap& installment);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    RowMap m_installment;
    bool m_late;
    QLabel* m_badge;
};

} // namespace velto::portal
