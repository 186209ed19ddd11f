#pragma once

#include "core/RowMap.h"

#include <QColor>
#include <QDate>
#include <QWidget>

class QLabel;

namespace velto::debtbooks {

// One page of a book: its name and status badge, the customer, what was paid and what remains,
// and its due date; a settled page lies under a white veil.
class DebtPageCard : public QWidget
{
    Q_OBJECT
public:
    explicit DebtPageCard(QWidget* parent = nullptr);
    void setRow(const RowMap& row, const QColor& bookColour, QDate today);
    const RowMap& row() const { return m_row; }
    QLabel* badge() const { return m_badge; }
    QLabel* remainingChip() const { return m_remaining; }
    bool isVeiled() const { return m_veiled; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RowMap m_row;
    QColor m_colour;
    QLabel* m_name;
    QLabel* m_badge;
    QLabel* m_customer;
    QLabel* m_paid;
    QLabel* m_remaining;
    QLabel* m_due;
    bool m_veiled = false;
};

} // namespace velto::debtbooks
