/*
 * Asks for a delegate's user name and password in a bottom sheet and builds the window that
 * follows a sign-in. open() shows the sheet and waits; the button or Return runs submit(), which
 * passes the texts to DelegateLoginState and closes the sheet with true or false, or leaves it
 * open for another try. The value given on closing becomes open()'s answer. makeDelegateWindow is
 * a separate step for the caller, and its window leads back to the merchant's login on logout.
 */
#include "app/account/DelegateLoginDialog.h"

#include "app/account/AccountIdentity.h"
#include "app/account/AccountRoutes.h"
#include "common/views/NoticeSnackBar.h"
#include "core/Diagnostics.h"
#include "delegates/DelegateInstallmentsScreen.h"
#include "ui/Animations.h"
#include "ui/BusyButton.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace velto::app {

DelegateLoginDialog::DelegateLoginDialog(AppContext& context, QWidget* messages, QWidget* parent)
    : QWidget(parent), m_signIn(new DelegateLoginState(context, this))
{
    setObjectName(QStringLiteral("DelegateLoginDialog"));
    auto* layout = new QVBoxLayout(this);
    // The handle strip above stands for the sheet's top space; the bottom keeps the button off the
    // window's edge.
    layout->setContentsMargins(16, 0, 16, 24);
    layout->setSpacing(14);
    auto* title = ui::textLabel(QStringLiteral("تسجيل دخول المندوب"), 18, QFont::Bold, this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    m_username = new ui::LabelledField(QStringLiteral("اسم المستخدم"), QStringLiteral("person"), this);
    layout->addWidget(m_username);
    m_password = new ui::LabelledField(QStringLiteral("كلمة المرور"), QStringLiteral("lock"), this);
    m_password->edit()->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_password);
    m_login = new ui::BusyButton(QStringLiteral("دخول"), this);
    m_login->setObjectName(QStringLiteral("delegateLoginButton"));
    m_login->setIcon(ui::icon(QStringLiteral("login"), Qt::white, 20));
    m_login->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    m_login->setMinimumHeight(50);
    m_login->setAction([this] { return submit(); });
    layout->addWidget(m_login);

    // Messages show over the account screen, which stays when the sheet closes.
    QPointer<QWidget> target(messages);
    // The account screen may be gone by the time a notice comes, hence the QPointer. A refusal's
    // notice is sent before submit() closes the sheet, so this connection still exists to deliver
    // it.
    connect(m_signIn, &DelegateLoginState::notice, this, [target](const Notice& n) {
        if (target)
            showNotice(target, n);
    });
    // Return goes through the button, so both ways share one action, and a disabled button ignores
    // it.
    connect(m_password->edit(), &QLineEdit::returnPressed, m_login, &QPushButton::click);
}

QCoro::Task<> DelegateLoginDialog::submit()
{
    const ui::PageGuard guard(this);
    // The texts are passed by value, so typing during the wait does not change what is being
    // checked.
    const auto outcome =
        co_await m_signIn->signInDelegate(m_username->edit()->text(), m_password->edit()->text());
    if (guard.gone())
        co_return;
    // Busy, MissingInput and Failed fall through and leave the sheet open with its texts.
    if (outcome == DelegateLoginState::Outcome::Refused)
        ui::closeOverlay(this, false);
    else if (outcome == DelegateLoginState::Outcome::SignedIn)
        ui::closeOverlay(this, true);
}

QCoro::Task<bool> DelegateLoginDialog::open(QWidget* anchor, AppContext& context)
{
    // The anchor serves both as the place for messages and as the first parent.
    auto* sheet = new DelegateLoginDialog(context, anchor);
    ui::SheetOptions options;
    options.draggable = false;
    options.dragDownToClose = true;
    options.handleSize = QSize(50, 5);
    options.max = 0.8;
    options.cornerRadius = 20;
    // The button grows into place while the sheet rises.
    ui::growIn(sheet->loginButton(), 700, QEasingCurve(QEasingCurve::OutElastic));
    const QVariant result = co_await ui::showBottomSheet(anchor, sheet, options);
    // An empty QVariant converts to false, so a close that carries no value counts as not signed
    // in.
    co_return result.toBool();
}

namespace {

// The delegate leaves as the merchant does: the device forgets every key, and the merchant's login
// is the only page left.
QCoro::Task<void> logoutDelegate(QPointer<ui::Page> window, AppContext& context)
{
    const Status cleared = co_await signOutAndClearDevice(context);
    // A failed clearing is logged and the way to the login page goes on, as in
    // AccountState::logout.
    if (!cleared)
        diag::log(QStringLiteral("❌ تعذر مسح بيانات الجهاز: ") + cleared.error().toString());
    // The window may have been destroyed during the wait, or may belong to no navigator; then
    // there is nothing to replace.
    if (!window || !window->navigator())
        co_return;
    if (ui::Page* login = routePage(accountRoutes().login, context))
        window->navigator()->replaceAll(login);
}

} // namespace

// The window is made without a parent, so the caller must place or own it. `context` is captured
// by reference and must outlive the window. The quit is queued, so the code that sent the request
// finishes before the application ends.
ui::Page* makeDelegateWindow(AppContext& context)
{
    auto* window = new delegates::DelegateInstallmentsScreen(context);
    // The returned task is dropped: QCoro starts it at once and it runs on by itself. The raw
    // pointer becomes a QPointer in the call, which is what lets the coroutine notice a destroyed
    // window.
    QObject::connect(window, &delegates::DelegateInstallmentsScreen::logoutConfirmed, window,
                     [window, &context] { logoutDelegate(window, context); });
    // A switched-off delegate's notice ends the run and leaves the device's preferences as they are.
    QObject::connect(window, &delegates::DelegateInstallmentsScreen::closeApplicationRequested, qApp,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    return window;
}

} // namespace velto::app
