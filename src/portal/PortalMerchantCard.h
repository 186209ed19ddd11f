#pragma once

#include "core/RowMap.h"

#include <QDateTime>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace velto::portal {

// One linked merchant: a rounded card with the avatar, the name ("تاجر" without one), the phone
// when the record has one, and the "يُحدث لحظياً" pill; a click expands it to the merchant's
// installment cards.
class PortalMerchantCard : public QWidget
{
    Q_OBJECT
public:
    PortalMerchantCard(const RowMap& merchant, const QDateTime& now, QWidget* parent = nullptr);

    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);

signals:
    void detailsRequested(const velto::RowMap& installment);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void buildInstallments();

    RowMap m_merchant;
    QDateTime m_now;
    bool m_expanded = false;
    QWidget* m_body;
    QVBoxLayout* m_bodyLayout;
    QLabel* m_chevron;
};

} // namespace velto::portal
