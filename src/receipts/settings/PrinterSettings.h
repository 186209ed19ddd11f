#pragma once

#include "receipts/PrintPrefs.h"

#include <QColor>
#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::ui {
class Navigator;
}

namespace velto::receipts {

// The way into the printer settings: pushes `PrinterSettingsScreen` with `accent`, `type` and the
// paper mm80 on `navigator`; completes with the printer type the screen closed with (usb or
// network), none when the merchant went back.
QCoro::Task<std::optional<PrinterType>> openPrinterSettings(ui::Navigator& navigator, AppContext& context,
                                                            QColor accent,
                                                            PrinterType type = PrinterType::Bluetooth);
// The same for the screen `from`: on its navigator, or over it where it lies in a dialog or sheet.
QCoro::Task<std::optional<PrinterType>> openPrinterSettings(QWidget* from, AppContext& context, QColor accent,
                                                            PrinterType type = PrinterType::Bluetooth);

} // namespace velto::receipts
