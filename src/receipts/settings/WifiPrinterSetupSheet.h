#pragma once

#include "receipts/PrintPrefs.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velto {
struct AppContext;
}
namespace velto::views {
class WorkingButton;
}

namespace velto::receipts {

class WifiPrinterSetupState;

// Reads the stored row of `platform` (ios or android), then shows the network printer set-up
// over `anchor`'s window; completes when the sheet closes: true when a printer was saved in it.
QCoro::Task<bool> openWifiPrinterSetup(QWidget* anchor, AppContext& context, DevicePlatform platform);

// The bottom sheet of a phone's network printer: how to connect it, its address and port, and the
// buttons to save it, to print a test page and to ask for help.
class WifiPrinterSetupSheet : public QWidget
{
    Q_OBJECT
public:
    // Takes `state` over (already loaded).
    WifiPrinterSetupSheet(AppContext& context, WifiPrinterSetupState* state, QWidget* parent = nullptr);

    WifiPrinterSetupState* state() const { return m_state; }
    QLabel* titleLabel() const { return m_title; }
    QLineEdit* ipField() const { return m_ip; }
    QLineEdit* portField() const { return m_port; }
    views::WorkingButton* saveButton() const { return m_save; }
    views::WorkingButton* testButton() const { return m_test; }
    QPushButton* helpButton() const { return m_help; }

    QCoro::Task<> save();
    QCoro::Task<> test();
    void openHelp();

private:
    void render();

    AppContext& m_context;
    WifiPrinterSetupState* m_state;
    QLabel* m_title;
    QLineEdit* m_ip = nullptr;
    QLineEdit* m_port = nullptr;
    views::WorkingButton* m_save = nullptr;
    views::WorkingButton* m_test = nullptr;
    QPushButton* m_help = nullptr;
};

} // namespace velto::receipts
