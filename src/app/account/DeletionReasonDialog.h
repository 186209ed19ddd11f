/*
 * Declares the reason dialog. Its text leaves through the overlay's result, and the accessors give
 * direct access to the input field and the two buttons, which belong to the dialog.
 */
#pragma once

#include "ui/DialogContent.h"

class QPlainTextEdit;
class QPushButton;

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

} // namespace velto::app
