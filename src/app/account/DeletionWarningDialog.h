/*
 * Declares the warning dialog, which owns a DeletionWarningState as a child object and links it to
 * its own visibility through the show and hide events. The continue button takes its label and
 * enabled state from that countdown.
 */
#pragma once

#include "app/account/DeletionWarningState.h"
#include "ui/DialogContent.h"

class QPushButton;

namespace velto::app {

// The final warning; its continue button waits out the countdown.
class DeletionWarningDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit DeletionWarningDialog(QWidget* parent = nullptr);
    DeletionWarningState* countdown() const { return m_countdown; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* continueButton() const { return m_continue; }

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void render();
    DeletionWarningState* m_countdown;
    QPushButton* m_back;
    QPushButton* m_continue;
    bool m_started = false;
};

} // namespace velto::app
