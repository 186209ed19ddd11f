/*
 * Builds the dialog that asks for the portal code and hands the answer back to a waiting
 * coroutine. ask() shows the dialog and suspends; confirm() closes it with the code, cancel()
 * closes it without a value, and ask() turns that into a string or nothing. A code of the wrong
 * length keeps the dialog open and slides in a message line, which slides out again once the code
 * is complete. One flag, m_error, says which way that line is moving.
 */
#include "customers/CustomerPortalLinkDialog.h"

#include "customers/PortalCodeBoxes.h"
#include "ui/Animations.h"
#include "ui/FilledButton.h"
#include "ui/IconFigure.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velto::customers {

namespace {
constexpr int kWidth = 360;
constexpr int kErrorSwitchMs = 160;
constexpr int kErrorHeight = 40;
} // namespace

CustomerPortalLinkDialog::CustomerPortalLinkDialog(QWidget* parent)
    : ui::DialogContent(kWidth, parent), m_boxes(new PortalCodeBoxes(this)), m_errorLine(new QWidget(this)),
      m_errorSwitch(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("CustomerPortalLinkDialog"));
    // The left-to-right order puts the cancel button on the left and the confirm button on the
    // right; the Arabic message below sets its own direction back.
    setLayoutDirection(Qt::LeftToRight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 24, 22, 20);
    layout->setSpacing(12);

    auto* figure = new ui::IconFigure(QStringLiteral("lock_person"), ui::Theme::primary, 64,
                                      ui::IconFigure::Motion::Once, this);
    layout->addWidget(figure, 0, Qt::AlignHCenter);
    // Pixel fonts take whole sizes: 18.5 and 13.5 round up.
    auto* title = ui::centredLabel(QStringLiteral("تفعيل حساب الزبون"), 19, QFont::ExtraBold, this);
    layout->addWidget(title);
    auto* text = ui::centredLabel(QStringLiteral("أدخل رمز من 4 أرقام حتى يتم تفعيل الحساب وربطه."), 14,
                                  QFont::Normal, this);
    ui::setTextColour(text, ui::Theme::secondaryText);
    layout->addWidget(text);
    layout->addSpacing(4);
    layout->addWidget(m_boxes, 0, Qt::AlignHCenter);

    // The message line opens and closes in height while it fades, so the buttons move smoothly.
    auto* errorRow = new QHBoxLayout(m_errorLine);
    errorRow->setContentsMargins(10, 6, 10, 6);
    errorRow->setSpacing(6);
    errorRow->addWidget(
        ui::iconLabel(QStringLiteral("error_outline"), ui::Theme::errorText, 18, m_errorLine));
    auto* message =
        ui::textLabel(QStringLiteral("الرجاء إدخال 4 أرقام كاملة"), 13, QFont::DemiBold, m_errorLine);
    message->setLayoutDirection(Qt::RightToLeft);
    ui::setTextColour(message, ui::Theme::errorText);
    errorRow->addWidget(message, 1);
    ui::setSurface(m_errorLine, ui::Theme::tint(ui::Theme::red, 28), 10);
    auto* errorFade = new ui::TransformEffect(m_errorLine);
    m_errorLine->setGraphicsEffect(errorFade);
    // Closed at the start: hiding the line also takes it and its spacing out of the layout, which
    // a height of 0 alone would not do.
    m_errorLine->setMaximumHeight(0);
    m_errorLine->hide();
    m_errorSwitch->setDuration(kErrorSwitchMs);
    m_errorSwitch->setEasingCurve(QEasingCurve::OutCubic);
    // One value drives both opacity and height. Halfway through the 160 ms the easing curve gives
    // 0.875 on opening, so the line may be int(40 * 0.875) = 35 pixels high; on closing the same
    // moment gives 0.125, or 5 pixels.
    connect(m_errorSwitch, &QVariantAnimation::valueChanged, this, [this, errorFade](const QVariant& v) {
        const qreal t = v.toReal();
        errorFade->setOpacity(t);
        m_errorLine->setMaximumHeight(int(kErrorHeight * t));
    });
    // The animation ends here in both directions, so the flag tells a finished closing from a
    // finished opening.
    connect(m_errorSwitch, &QVariantAnimation::finished, this, [this] {
        if (!m_error)
            m_errorLine->hide();
    });
    layout->addWidget(m_errorLine);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_cancel = new ui::PushButton(QStringLiteral("إلغاء"), this);
    m_cancel->setObjectName(QStringLiteral("portalCodeCancel"));
    ui::makeOutlined(m_cancel, ui::Theme::primary, 12);
    m_cancel->setFont(ui::Theme::pixelFont(15, QFont::DemiBold));
    m_cancel->setMinimumHeight(46);
    m_confirm = new ui::FilledButton(QStringLiteral("تأكيد"), ui::Theme::primary, QString(), this, 12);
    m_confirm->setObjectName(QStringLiteral("portalCodeConfirm"));
    m_confirm->setFont(ui::Theme::pixelFont(15, QFont::ExtraBold));
    m_confirm->setMinimumHeight(46);
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_confirm, 1);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    // The message stays while the merchant is still typing and goes once the code has its full
    // length. Completing the code does not confirm it; that takes Return or the button.
    connect(m_boxes, &PortalCodeBoxes::codeChanged, this, [this](const QString& code) {
        if (m_error && code.trimmed().size() == PortalCodeBoxes::boxCount)
            setError(false);
    });
    connect(m_boxes->edit(), &QLineEdit::returnPressed, this, &CustomerPortalLinkDialog::confirm);
    connect(m_confirm, &QPushButton::clicked, this, &CustomerPortalLinkDialog::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &CustomerPortalLinkDialog::cancel);
}

void CustomerPortalLinkDialog::showEvent(QShowEvent*)
{
    // The keys go to the code at once: the merchant types without tapping the boxes.
    m_boxes->edit()->setFocus();
    // Asks again once the event loop runs, in case the focus moved while the dialog was being
    // shown. The edit is the timer's context, so the call is dropped if the edit is gone by then.
    QTimer::singleShot(0, m_boxes->edit(), qOverload<>(&QWidget::setFocus));
}

void CustomerPortalLinkDialog::setError(bool shown)
{
    // Confirming a short code twice must not replay the animation, so an unchanged state ends
    // here.
    if (m_error == shown)
        return;
    m_error = shown;
    // The line has to be visible before it can grow. When closing, it is hidden later, by the
    // finished handler.
    if (shown)
        m_errorLine->show();
    // Stopping an animation before its end does not emit finished(), so an interrupted run cannot
    // hide a line that is about to open.
    m_errorSwitch->stop();
    m_errorSwitch->setStartValue(shown ? 0.0 : 1.0);
    m_errorSwitch->setEndValue(shown ? 1.0 : 0.0);
    m_errorSwitch->start();
}

void CustomerPortalLinkDialog::confirm()
{
    // Spaces around the code do not count: three digits and a space have length 3 after trimming
    // and bring up the message.
    const QString code = m_boxes->code().trimmed();
    if (code.size() != PortalCodeBoxes::boxCount) {
        setError(true);
        return;
    }
    m_boxes->edit()->clearFocus();
    ui::closeOverlay(this, code);
}

void CustomerPortalLinkDialog::cancel()
{
    m_boxes->edit()->clearFocus();
    ui::closeOverlay(this);
}

QCoro::Task<std::optional<QString>> CustomerPortalLinkDialog::ask(QPointer<QWidget> anchor)
{
    // The anchor is checked before the dialog is created, so nothing has to be cleaned up on this
    // path.
    if (!anchor)
        co_return std::nullopt;
    ui::DialogOptions options;
    options.barrierDismissible = false;
    options.escapeDismissible = true;
    options.cornerRadius = 22;
    auto* dialog = new CustomerPortalLinkDialog;
    const QVariant result = co_await ui::showDialog(anchor, dialog, options);
    // Closing without a value, as cancel() does, ends here; an empty optional therefore means that
    // no code was given.
    if (!result.isValid() || result.isNull())
        co_return std::nullopt;
    co_return result.toString();
}

} // namespace velto::customers
