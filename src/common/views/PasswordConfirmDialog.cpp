/*
 * Builds the password dialog and drives its check. open() shows the dialog and waits until it
 * closes; check(), started by the button or the Return key, marks the dialog busy, awaits
 * verifyUserPassword, and then either closes and runs the action or tells the user what happened.
 * m_busy lets one check run at a time, and a page guard drops an answer that arrives after the
 * dialog has gone. Whatever is needed after closing is copied out of the members first.
 */
#include "common/views/PasswordConfirmDialog.h"

#include "common/AppContext.h"
#include "common/views/ProgressRing.h"
#include "core/Diagnostics.h"
#include "core/WhatsApp.h"
#include "platform/ExternalLinks.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace velto {

namespace {

QPushButton* roundedButton(const QString& text, const QColor& color, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(44);
    ui::makeFilled(b, color, 12, color);
    return b;
}

} // namespace

// Holds `context` by reference, so it must outlive the dialog. The action may be empty: a
// confirmed password then only closes the dialog.
PasswordConfirmDialog::PasswordConfirmDialog(AppContext& context, std::function<void()> action,
                                             Options options, QWidget* parent)
    : QWidget(parent), m_context(context), m_action(std::move(action)), m_options(std::move(options))
{
    setObjectName(QStringLiteral("PasswordConfirmDialog"));
    setFixedWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(0);

    // Our own still figure in place of the animation: a lock in a tinted circle.
    auto* figure = ui::iconLabel(QStringLiteral("lock"), ui::Theme::primary, 64, this);
    figure->setFixedSize(100, 100);
    figure->setAlignment(Qt::AlignCenter);
    column->addWidget(figure, 0, Qt::AlignHCenter);

    if (!m_options.title.isEmpty()) {
        auto* title = new QLabel(m_options.title, this);
        title->setFont(ui::Theme::pixelFont(18, QFont::Bold));
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        column->addSpacing(6);
    }
    auto* prompt = new QLabel(m_options.prompt, this);
    prompt->setWordWrap(true);
    prompt->setAlignment(Qt::AlignCenter);
    prompt->setFont(ui::Theme::pixelFont(15));
    column->addWidget(prompt);
    column->addSpacing(12);

    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("كلمة المرور"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setAccessibleName(QStringLiteral("كلمة المرور"));
    column->addWidget(m_field);

    // Without this option m_forgot stays null, so users of forgotButton() have to test it.
    if (m_options.showForgotPassword) {
        m_forgot = new QPushButton(QStringLiteral("نسيت كلمة المرور؟"), this);
        m_forgot->setFlat(true);
        m_forgot->setProperty("flat", true);
        m_forgot->setCursor(Qt::PointingHandCursor);
        connect(m_forgot, &QPushButton::clicked, this, &PasswordConfirmDialog::openSupportChat);
        column->addWidget(m_forgot, 0, Qt::AlignLeading);
    }
    column->addSpacing(20);

    auto* row = new QHBoxLayout;
    m_check = roundedButton(QStringLiteral("تحقق"), ui::Theme::primary, this);
    m_check->setIcon(ui::icon(QStringLiteral("verified_user"), Qt::white, 18));
    // Shares the row with the check button, and setBusy shows one or the other. Hidden at first
    // because the dialog opens idle.
    m_ring = new ProgressRing(28, 3, ui::Theme::primary, this);
    m_ring->hide();
    m_cancel = roundedButton(QStringLiteral("إلغاء"), ui::Theme::cancelRed, this);
    row->addStretch();
    row->addWidget(m_check);
    row->addWidget(m_ring);
    row->addStretch();
    row->addWidget(m_cancel);
    row->addStretch();
    column->addLayout(row);

    // The returned task is not kept: a QCoro task starts at once and runs on without being
    // awaited.
    connect(m_check, &QPushButton::clicked, this, [this] { check(); });
    // The field still takes Return while the check button is hidden, so the busy state has to be
    // tested on this path too.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy)
            check();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        ui::closeOverlay(this); // an answer still on its way is dropped: the guard sees it closed
    });
}

// `action` and `options` are taken by value because the coroutine lives on while the dialog is
// open; `context` is a reference and has to last until it closes.
QCoro::Task<void> PasswordConfirmDialog::open(QWidget* anchor, AppContext& context,
                                              std::function<void()> action, Options options)
{
    ui::DialogOptions look;
    // A click beside the dialog leaves it open, while Escape may close it.
    look.barrierDismissible = false;
    look.escapeDismissible = true;
    look.cornerRadius = 20;
    look.durationMs = 600;
    // Read before `options` is moved into the dialog below.
    look.transition = options.transition;
    auto* dialog = new PasswordConfirmDialog(context, std::move(action), std::move(options));
    co_await ui::showDialog(anchor, dialog, look);
}

// Keeps the flag, the button, the ring and the optional hold in step, so the busy state should be
// changed only through here.
void PasswordConfirmDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_check->setVisible(!busy);
    m_ring->setVisible(busy);
    if (m_options.cancelWaitsForTheCheck) {
        m_cancel->setEnabled(!busy);
        // The hold exists exactly as long as the check runs: made on entering the busy state,
        // destroyed on leaving it.
        if (busy)
            m_checking.emplace(this);
        else
            m_checking.reset();
    }
}

void PasswordConfirmDialog::say(const QString& message)
{
    // The dialog itself is the anchor, so this serves only messages told while it stays open.
    if (m_options.showMessage)
        m_options.showMessage(this, message);
    else
        ui::showSnackBar(this, ui::SnackBarOptions{message, ui::SnackBarOptions::Style::Dark, {}, false, 4});
}

QCoro::Task<void> PasswordConfirmDialog::check()
{
    if (m_busy)
        co_return;
    setBusy(true);
    // Made before the wait, while the dialog is certain to exist. The field's text is likewise
    // read before the wait, so typing during the check does not change what is checked.
    const ui::PageGuard guard(this);
    const auto result = co_await verifyUserPassword(m_context, m_field->text(), m_options.identity);
    // Once the dialog has gone, no member may be touched, and the action does not run even if the
    // password was right.
    if (guard.gone())
        co_return;
    // Ends the busy state, and the hold with it, before any branch below closes the dialog or
    // speaks.
    setBusy(false);
    // An empty result means that the check itself failed, which is not the same as a wrong
    // password: that comes back as a value and is handled in the switch.
    if (!result) {
        // The action must not run; say so rather than leave the button looking dead.
        diag::log(QStringLiteral("❌ verifyUserPassword: ") + result.error().toString());
        say(m_options.failureText ? m_options.failureText(result.error()) : checkFailedMessage());
        co_return;
    }
    switch (*result) {
    case PasswordCheck::Confirmed: {
        // Copied to the coroutine's own frame because m_action belongs to the dialog, which is
        // closed before the action runs.
        auto action = m_action;
        ui::closeOverlay(this);
        if (action)
            action();
        co_return;
    }
    // The dialog stays open with the typed text in place, so the user can correct it and try
    // again.
    case PasswordCheck::Wrong:
        say(wrongPasswordMessage());
        co_return;
    case PasswordCheck::NoIdentity:
        diag::log(QStringLiteral("⚠️ verifyUserPassword: nobody is signed in"));
        if (!m_options.noIdentityMessage.isEmpty()) {
            // Message, callback and window are taken out before closing. The window then serves as
            // the anchor in place of the dialog.
            const QString message = m_options.noIdentityMessage;
            auto show = m_options.showMessage;
            QWidget* window = this->window();
            ui::closeOverlay(this);
            if (show)
                show(window, message);
            else
                ui::showSnackBar(
                    window, ui::SnackBarOptions{message, ui::SnackBarOptions::Style::Dark, {}, false, 4});
        }
        co_return;
    }
}

void PasswordConfirmDialog::openSupportChat()
{
    // The setting may be written in any of the number's forms; the chat wants the international one.
    const QUrl link = buildWhatsAppLink(m_context.settings.supportWhatsAppNumber, QString(),
                                        m_context.settings.whatsAppHost);
    // A context without `links` ends in the same log line as a link that could not be opened.
    if (!m_context.links || !m_context.links->openUrl(link))
        diag::log(QStringLiteral("Could not launch ") + link.toString());
}

} // namespace velto
