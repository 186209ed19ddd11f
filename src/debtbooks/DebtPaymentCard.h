#pragma once

#include "core/RowMap.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace velto::ui {
class ElidedLabel;
}

namespace velto::debtbooks {

// One payment of a book's report: a line of customer, page name, page number, amount, date and
// note under the report's column titles, an arrow, and when open the details under a thin rule.
class DebtPaymentCard : public QWidget
{
    Q_OBJECT
public:
    explicit DebtPaymentCard(QWidget* parent = nullptr);
    // `turnArrow`: the card has just been opened or closed, and its arrow fades in its new way.
    void setRow(const RowMap& payment, bool expanded, bool turnArrow = false);
    QWidget* arrow() const { return m_arrow; }
    bool isExpanded() const { return m_expanded; }
    // The texts of the line, from the customer to the note.
    QStringList lineTexts() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<ui::ElidedLabel*> m_cells;
    QLabel* m_note;
    QLabel* m_arrow;
    QWidget* m_rule;
    QWidget* m_details;
    QVBoxLayout* m_detailLines;
    bool m_expanded = false;
};

// The shares of the report's columns, from the customer to the note.
const QList<int>& paymentColumnShares();

} // namespace velto::debtbooks
