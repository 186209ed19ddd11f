/*
 * Turns a contract row and a given day into a coloured chip. The state and text come from one
 * installmentDueStatus call, so they cannot disagree, and the colour follows from the stored
 * state.
 */
#include "installments/InstallmentStatusChip.h"

#include "ui/Style.h"
#include "ui/Theme.h"

namespace velto::installments {

InstallmentStatusChip::InstallmentStatusChip(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("InstallmentStatusChip"));
    setAlignment(Qt::AlignCenter);
    setFont(ui::Theme::pixelFont(12, QFont::Bold));
    // The mouse passes through to the widget beneath the chip.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void InstallmentStatusChip::setRow(const RowMap& row, const QDate& today)
{
    const InstallmentDueStatus status = installmentDueStatus(row, today);
    // Stored before makePill, because colour() reads m_state.
    m_state = status.state;
    setText(status.text);
    ui::makePill(this, colour(), 10);
}

QColor InstallmentStatusChip::colour() const
{
    return colourOf(m_state);
}

QColor InstallmentStatusChip::colourOf(DueState state)
{
    switch (state) {
    case DueState::Finished:
        return ui::Theme::doneGreen;
    case DueState::NoDueDate:
        return ui::Theme::secondaryText;
    case DueState::DueToday:
        return ui::Theme::dueOrange;
    case DueState::Late:
        return ui::Theme::cancelRed;
    case DueState::Ahead:
        // Ahead shares the return after the switch, so every path yields a colour.
        break;
    }
    return ui::Theme::aheadBlue;
}

} // namespace velto::installments
