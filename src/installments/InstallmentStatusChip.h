#pragma once

#include "core/RowMap.h"
#include "installments/InstallmentCardTexts.h"

#include <QLabel>

namespace velto::installments {

// Where a contract stands against its due date, as a small chip in the state's colour: finished
// green, no due date grey, due today orange, late red, days ahead blue.
class InstallmentStatusChip : public QLabel
{
    Q_OBJECT
public:
    explicit InstallmentStatusChip(QWidget* parent = nullptr);

    void setRow(const RowMap& row, const QDate& today);
    DueState state() const { return m_state; }
    QColor colour() const;

    static QColor colourOf(DueState state);

private:
    DueState m_state = DueState::NoDueDate;
};

} // namespace velto::installments
