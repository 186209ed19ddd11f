/*
 * Shows a contract's period as a coloured chip. A single installmentTypeLabel call supplies both
 * text and period, and the colour is derived from the stored period.
 */
#include "installments/InstallmentTypeChip.h"

#include "ui/Style.h"
#include "ui/Theme.h"

namespace velto::installments {

InstallmentTypeChip::InstallmentTypeChip(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("InstallmentTypeChip"));
    setAlignment(Qt::AlignCenter);
    setFont(ui::Theme::pixelFont(12, QFont::Bold));
    // The mouse passes through to the widget beneath the chip.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void InstallmentTypeChip::setType(const QVariant& installmentType)
{
    const InstallmentTypeLabel label = installmentTypeLabel(installmentType);
    // Must precede makePill: colour() reads m_period and would otherwise give the previous type's
    // colour.
    m_period = label.period;
    setText(label.text);
    ui::makePill(this, colour(), 10);
}

QColor InstallmentTypeChip::colour() const
{
    return colourOf(m_period);
}

QColor InstallmentTypeChip::colourOf(InstallmentPeriod period)
{
    switch (period) {
    case InstallmentPeriod::Unknown:
        return ui::Theme::red;
    case InstallmentPeriod::Daily:
        return ui::Theme::purple;
    case InstallmentPeriod::Weekly:
        return ui::Theme::primary;
    case InstallmentPeriod::Monthly:
        // Monthly shares the return after the switch, so every path yields a colour.
        break;
    }
    return ui::Theme::indigo;
}

} // namespace velto::installments
