#pragma once

#include "core/RowMap.h"

#include <QWidget>

class QLabel;

namespace velto::ui {
class ClampedLabel;
}

namespace velto::debtbooks {

class DebtShareBar;

// One book of the list: its icon and name in its colour over the note, the share paid with its
// bar, and what remains, what was paid and how many pages it has.
class DebtBookCard : public QWidget
{
    Q_OBJECT
public:
    explicit DebtBookCard(QWidget* parent = nullptr);
    void setRow(const RowMap& row);
    const RowMap& row() const { return m_row; }
    ui::ClampedLabel* nameLabel() const { return m_name; }
    ui::ClampedLabel* noteLabel() const { return m_note; }
    QLabel* shareLabel() const { return m_share; }
    QLabel* amountsLabel() const { return m_amounts; }
    QLabel* remainingLabel() const { return m_remaining; }
    QLabel* paidLabel() const { return m_paid; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    RowMap m_row;
    QLabel* m_icon;
    ui::ClampedLabel* m_name;
    ui::ClampedLabel* m_note;
    QLabel* m_share;
    QLabel* m_amounts;
    DebtShareBar* m_bar;
    QLabel* m_remaining;
    QLabel* m_paid;
    QLabel* m_pages;
};

} // namespace velto::debtbooks
