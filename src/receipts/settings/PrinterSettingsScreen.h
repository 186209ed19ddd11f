#pragma once

#include "receipts/PrintPrefs.h"
#include "receipts/settings/PrinterSettingsState.h"
#include "ui/Page.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>

class QVBoxLayout;

namespace velto {
struct AppContext;
}

namespace velto::receipts {

class PlatformCard;
class PrinterOptionButton;

// Where the merchant chooses how receipts reach a printer, platform by platform: the three
// platform cards and the print options of the one selected, the stored choice marked. It closes
// with usb once a desktop cable printer or the Android A5 document is saved, with network once a
// desktop network printer is saved, and with nothing when left with the back control.
class PrinterSettingsScreen : public ui::Page
{
    Q_OBJECT
public:
    // `type` is the caller's current type; the marks come from the stored rows alone.
    PrinterSettingsScreen(AppContext& context, QColor accent, PrinterType type, PaperSize paper,
                          QWidget* parent = nullptr);

    PrinterSettingsState* state() const { return m_state; }
    PlatformCard* platformCard(DevicePlatform platform) const;
    QList<PrinterOptionButton*> optionButtons() const { return m_optionButtons; }
    PrinterType requestedType() const { return m_type; }

    // What a press on the option does; one runs at a time.
    QCoro::Task<> runOption(PrinterSettingsState::Option option);
    bool isRunningOption() const { return m_running; }

private:
    void render();
    void rebuildOptions();
    QCoro::Task<> openDesktopPicker(PrinterSettingsState::Option option);
    QCoro::Task<> openNetworkSheet();
    QCoro::Task<> chooseA5();
    QCoro::Task<> chooseBluetoothPrinter();

    AppContext& m_context;
    QColor m_accent;
    PrinterType m_type;
    PrinterSettingsState* m_state;
    QList<PlatformCard*> m_cards;
    QVBoxLayout* m_optionsColumn = nullptr;
    QList<PrinterOptionButton*> m_optionButtons;
    QList<PrinterSettingsState::Option> m_shownOptions;
    bool m_running = false;
};

} // namespace velto::receipts
