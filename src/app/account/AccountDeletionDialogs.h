#pragma once

#include "app/account/AccountDeletionFlow.h"
#include "app/account/NoticeSnackBar.h"
#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velto {
struct AppContext;
}

namespace velto::app {

// The optional reason of the deletion.
class DeletionReasonDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit DeletionReasonDialog(QWidget* parent = nullptr);
    QPlainTextEdit* reasonField() const { return m_reason; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* nextButton() const { return m_next; }

private:
    QPlainTextEdit* m_reason;
    QPushButton* m_back;
    QPushButton* m_next;
};

// The final warning; its continue button waits out the countdown.
class DeletionWarningDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit DeletionWarningDialog(QWidget* parent = nullptr);
    DeletionCountdown* countdown() const { return m_countdown; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* continueButton() const { return m_continue; }

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void render();
    DeletionCountdown* m_countdown;
    QPushButton* m_back;
    QPushButton* m_continue;
    bool m_started = false;
};

// Typing the fixed phrase.
class DeletionPhraseDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    DeletionPhraseDialog(AccountDeletionFlow& flow, QWidget* parent = nullptr);
    QLineEdit* phraseField() const { return m_phrase; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* deleteButton() const { return m_delete; }

private:
    QLineEdit* m_phrase;
    QPushButton* m_cancel;
    QPushButton* m_delete;
};

// The chain after the password gate: reason, warning, biometric check, phrase, deletion. The
// messages show over `anchor`. Gives the farewell to show over the login screen when the
// account is gone, nothing when the chain ended early or failed.
QCoro::Task<std::optional<Notice>> runAccountDeletion(QWidget* anchor, AppContext& context);

} // namespace velto::app
