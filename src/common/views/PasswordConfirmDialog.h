#pragma once

#include "common/PasswordGate.h"
#include "ui/Overlays.h"
#include "ui/WriteHold.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velto {

struct AppContext;
class ProgressRing;

// Asks the signed-in user for the account password before a protected action. The action runs
// after the dialog has closed, and only after the backend confirmed the password.
class PasswordConfirmDialog : public QWidget
{
    Q_OBJECT
public:
    static QString wrongPasswordMessage() { return QStringLiteral("كلمة المرور غير صحيحة"); }
    static QString checkFailedMessage()
    {
        return QStringLiteral("تعذر التحقق من كلمة المرور، حاول مرة أخرى");
    }

    struct Options
    {
        QString prompt;
        bool showForgotPassword = false;
        QString title; // optional, above the prompt
        IdentityKind identity = IdentityKind::Merchant;
        // How a wrong password is told; the default is a plain 4-second snack bar.
        std::function<void(QWidget* anchor, const QString& message)> showMessage;
        // What a failed check says (the default: `checkFailedMessage`).
        std::function<QString(const Error& error)> failureText;
        // When set, a device with nobody signed in closes the dialog and says this.
        QString noIdentityMessage;
        // How the dialog enters (600 ms).
        ui::DialogTransition transition = ui::DialogTransition::FadeScale;
        // The cancel button, Escape and the back button wait, as the check button does, until the
        // password's check has answered.
        bool cancelWaitsForTheCheck = false;
    };

    PasswordConfirmDialog(AppContext& context, std::function<void()> action, Options options,
                          QWidget* parent = nullptr);

    // Opens the dialog over `anchor`'s window; completes when it has closed (after the action
    // was started, when it runs).
    static QCoro::Task<void> open(QWidget* anchor, AppContext& context, std::function<void()> action,
                                  Options options);

    // The overlay sizes its surface by the hint: keep it at the fixed width.
    QSize sizeHint() const override { return QWidget::sizeHint().expandedTo(minimumSize()); }

    bool busy() const { return m_busy; }
    QLineEdit* passwordField() const { return m_field; }
    QPushButton* checkButton() const { return m_check; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* forgotButton() const { return m_forgot; }

    // "تحقق".
    QCoro::Task<void> check();
    // Opens the support chat in WhatsApp; a link no application takes is only logged.
    void openSupportChat();

private:
    void setBusy(bool busy);
    void say(const QString& message);

    AppContext& m_context;
    std::function<void()> m_action;
    Options m_options;
    QLineEdit* m_field;
    QPushButton* m_check;
    QPushButton* m_cancel;
    QPushButton* m_forgot = nullptr;
    ProgressRing* m_ring;
    bool m_busy = false;
    // While the check runs, when the cancel waits for it: nothing but its answer closes the dialog.
    std::optional<ui::WriteHold> m_checking;
};

} // namespace velto
