/*
 * Tells the merchant why a save was refused, in a dialog that has to be closed deliberately.
 * showContractRefusal builds the dialog, sets how it may be dismissed, starts its entrance and
 * then waits in ui::showDialog; the red button closes the overlay and so ends the wait.
 */
#include "installments/contracts/ContractRefusalDialog.h"

#include "ui/Animations.h"
#include "ui/FilledButton.h"
#include "ui/IconFigure.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

constexpr int kDialogWidth = 380;
constexpr int kEntranceMs = 700;

} // namespace

ContractRefusalDialog::ContractRefusalDialog(const QString& reason, QWidget* parent)
    : ui::DialogContent(kDialogWidth, parent)
{
    setObjectName(QStringLiteral("ContractRefusalDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    // The error figure, played once as the dialog comes in.
    layout->addWidget(new ui::IconFigure(QStringLiteral("error"), ui::Theme::cancelRed, 120,
                                         ui::IconFigure::Motion::Once, this),
                      0, Qt::AlignHCenter);
    auto* title = ui::centredLabel(QStringLiteral("تعذر حفظ القسط!"), 20, QFont::Bold, this);
    ui::setTextColour(title, ui::Theme::primary);
    layout->addWidget(title);
    m_reason = ui::centredLabel(reason, 15, QFont::Normal, this);
    // The dialog's width is a constant, so a long reason has to wrap and grow downwards.
    m_reason->setWordWrap(true);
    ui::setTextColour(m_reason, ui::Theme::textColor);
    layout->addWidget(m_reason);
    layout->addSpacing(8);
    m_close = new ui::FilledButton(QStringLiteral("اغلاق النافذة "), ui::Theme::cancelRed, {}, this);
    m_close->setMinimumHeight(44);
    layout->addWidget(m_close);
    connect(m_close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
}

// `reason` is read only while the dialog is built, before the first suspension, so the reference
// need not stay valid during the wait.
QCoro::Task<> showContractRefusal(const QWidget* anchor, const QString& reason)
{
    auto* dialog = new ContractRefusalDialog(reason);
    ui::DialogOptions options;
    // A stray tap outside must not lose the reason, yet Escape still works beside the button.
    options.barrierDismissible = false;
    options.escapeDismissible = true;
    options.cornerRadius = 20;
    // The overlay's own transition is off because fadeAndGrowIn below supplies the entrance;
    // otherwise two animations would play on the same dialog.
    options.transition = ui::DialogTransition::None;
    // The bounce of its entrance: it overshoots its size a little and settles.
    ui::fadeAndGrowIn(dialog, kEntranceMs, 0.6, ui::easeOutBack(), QEasingCurve::OutCubic);
    co_await ui::showDialog(anchor, dialog, options);
}

} // namespace velto::installments
