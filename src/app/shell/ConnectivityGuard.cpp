/*
 * Builds the offline dialog and ties it to a ConnectivityGuardState, which receives the
 * connectivity service, the probe host and a callback telling whether this dialog is the topmost
 * layer. The retry button calls the state's retry(), and the state's closeNow signal closes the
 * overlay, which lets the awaiting open() complete.
 */
#include "app/shell/ConnectivityGuard.h"

#include "app/shell/ConnectivityGuardState.h"
#include "common/AppContext.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace velto::app {

ConnectivityGuard::ConnectivityGuard(AppContext& context, QWidget* parent) : ui::DialogContent(420, parent)
{
    setObjectName(QStringLiteral("ConnectivityGuard"));
    // The callback is handed to another object, so it holds a QPointer, which turns null when the
    // dialog is destroyed, instead of a bare this.
    const QPointer<ConnectivityGuard> self(this);
    m_state = new ConnectivityGuardState(
        context.connectivity, context.settings.probeHost,
        [self] {
            if (!self)
                return false;
            ui::OverlayHost* host = ui::OverlayHost::of(self);
            // Testing topLayer() for null first matters: with no layer on either side, the
            // comparison alone would find two nulls equal and report the dialog as topmost.
            return host && host->topLayer() && host->topLayer() == host->layerOf(self);
        },
        this);
    connect(m_state, &ConnectivityGuardState::closeNow, this, [this] { ui::closeOverlay(this); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 30, 22, 30);
    column->setSpacing(0);
    // Our own still figure of a lost connection.
    auto* figure = ui::iconLabel(QStringLiteral("wifi_off"), ui::Theme::primary, 120, this);
    // Centred in 180 pixels, the 120-pixel icon has about 30 above and below it.
    figure->setFixedHeight(180);
    figure->setAlignment(Qt::AlignCenter);
    column->addWidget(figure, 0, Qt::AlignHCenter);
    column->addSpacing(18);
    auto* title = new QLabel(QStringLiteral("لا يوجد اتصال بالإنترنت"), this);
    title->setObjectName(QStringLiteral("connectivityGuardTitle"));
    title->setFont(ui::Theme::pixelFont(20, QFont::Bold));
    ui::setTextColour(title, ui::Theme::primary);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(14);
    auto* text = new QLabel(QStringLiteral("يرجى التأكد من اتصالك بالإنترنت لاستخدام التطبيق."), this);
    text->setFont(ui::Theme::pixelFont(16));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addSpacing(25);
    auto* retry = new ui::FilledButton(QStringLiteral("إعادة المحاولة"), ui::Theme::copper,
                                       QStringLiteral("refresh"), this);
    retry->setObjectName(QStringLiteral("connectivityRetry"));
    retry->setFixedHeight(50);
    column->addWidget(retry);
    // With m_state as the context object, the connection ends when the state is destroyed, so the
    // captured pointer is not used after that.
    connect(retry, &QPushButton::clicked, m_state, [state = m_state] { state->retry(); });
}

QCoro::Task<void> ConnectivityGuard::open(QWidget* anchor, AppContext& context)
{
    // It guards a store on another machine (the shell asks for it only then): it holds the window
    // until the internet is back.
    ui::DialogOptions look;
    look.barrierDismissible = false;
    look.cornerRadius = 20;
    look.horizontalInset = 22;
    look.verticalInset = 22;
    // The context is read while the dialog is being built, before the first suspension; this
    // coroutine does not touch it after the wait.
    co_await ui::showDialog(anchor, new ConnectivityGuard(context), look);
}

} // namespace velto::app
