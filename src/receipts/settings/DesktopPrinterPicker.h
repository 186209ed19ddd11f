#pragma once

#include "platform/PrintService.h"
#include "receipts/PrintPrefs.h"
#include "ui/Page.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velto {
struct AppContext;
}
namespace velto::views {
class WorkingButton;
}

namespace velto::receipts {

class DesktopPrinterPickerState;

// The page behind the desktop's print options: in its cable form the computer's printers to
// choose from, in its network form a printer's address and port. It closes with true once the
// choice is saved as the merchant's desktop row, and with nothing when left with the back control.
class DesktopPrinterPicker : public ui::Page
{
    Q_OBJECT
public:
    DesktopPrinterPicker(AppContext& context, DesktopPrinterKind kind, DevicePlatform platform,
                         std::optional<QString> paperLabel, QColor accent, QWidget* parent = nullptr);

    DesktopPrinterPickerState* state() const { return m_state; }
    // The cable form's printer entries (one per printer, in the service's order), its message in
    // place of the list and its choice line.
    QList<QPushButton*> printerEntries() const { return m_entries; }
    QLabel* listMessage() const { return m_message; }
    QLabel* choiceLine() const { return m_choice; }
    // The network form's fields.
    QLineEdit* ipField() const { return m_ip; }
    QLineEdit* portField() const { return m_port; }
    views::WorkingButton* saveButton() const { return m_save; }

    QCoro::Task<> save();

private:
    QWidget* buildCableForm();
    QWidget* buildNetworkForm();
    void render();
    void renderPrinters();
    QPushButton* printerEntry(const QString& name, bool isDefault, bool chosen, QWidget* parent);

    DesktopPrinterPickerState* m_state;
    QStackedWidget* m_listStack = nullptr;
    QWidget* m_listContent = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    QList<QPushButton*> m_entries;
    QList<SystemPrinter> m_shownPrinters;
    std::optional<QString> m_shownChoice;
    QLabel* m_message = nullptr;
    QLabel* m_choice = nullptr;
    QLineEdit* m_ip = nullptr;
    QLineEdit* m_port = nullptr;
    views::WorkingButton* m_save = nullptr;
};

} // namespace velto::receipts
