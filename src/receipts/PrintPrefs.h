#pragma once

#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::receipts {

// The platform a printer preference row belongs to (column `platform`).
enum class DevicePlatform
{
    Android,
    Ios,
    Windows
};

// How receipts reach the printer (column `method`, read by `printerTypeFromMethod`).
enum class PrinterType
{
    Bluetooth,
    Usb,
    Network
};

// Column `paper`: "roll_58", "roll_80", "a5".
enum class PaperSize
{
    Mm58,
    Mm80,
    A5
};

// The desktop picker's two forms: a printer of the system (method "usb") or an address ("wifi").
enum class DesktopPrinterKind
{
    Cable,
    Wifi
};

// One row of `user_print_prefs` to write: the merchant's printer choice for one platform.
struct PrintPrefs
{
    DevicePlatform platform = DevicePlatform::Windows;
    QString method;
    std::optional<QString> paperLabel; // "58mm", "80mm" or "a5"
    std::optional<QString> deviceName;
    std::optional<QString> deviceAddress;
    std::optional<QString> ip;
    std::optional<int> port;
    std::optional<QVariantMap> extra;
};

QString platformText(DevicePlatform platform);
// "PrinterType." and the value's name, for diagnostics.
QString printerTypeName(PrinterType type);
QString paperSizeName(PaperSize paper);

// "80mm" → "roll_80", "58mm" → "roll_58", "a5" → "a5", anything else "unknown" (exact text).
QString storedPaper(const std::optional<QString>& paperLabel);
// "bluetooth", "usb", "wifi"/"network"; anything else, or none, is bluetooth.
PrinterType printerTypeFromMethod(const QVariant& method);
// The selected platform's paper: none is "roll_80"; anything outside the three is mm80.
PaperSize paperSizeFromText(const QVariant& paper);
// The windows row's paper as a label: "58mm", "80mm", "a5"; anything else "80mm".
QString paperLabelFromText(const QVariant& paper);

// Writes the whole row of `prefs.platform` for the signed-in user (every column, nulls included,
// so the row is replaced); the merchant's other platforms stay as they are. Fails without a signed-in
// user, and when the write fails.
QCoro::Task<Status> savePrintPrefs(AppContext& context, PrintPrefs prefs);

// Writes a phone's network printer into the signed-in user's row of `platform`: method "wifi",
// paper "roll_80", `ip` and `port`; a row already there keeps its other columns (a Bluetooth
// printer's name, address and origin). Fails as `savePrintPrefs` does, its message the reason alone.
QCoro::Task<Status> saveNetworkPrinterRow(AppContext& context, DevicePlatform platform, QString ip, int port);

} // namespace velto::receipts
