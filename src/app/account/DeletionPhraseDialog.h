/*
 * Declares the phrase dialog, which checks its input through the AccountDeletionFlow it is given.
 * The accessors hand out child widgets that Qt deletes with the dialog, so callers must not delete
 * them.
 */
#pragma once

#include "app/account/AccountDeletionFlow.h"
#include "ui/DialogContent.h"

class QLineEdit;
class QPushButton;

namespace velto::app {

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

} // namespace velto::app
