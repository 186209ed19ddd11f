#pragma once

#include <QString>

#include <optional>

namespace velto {

// The application's own small enumerations, members in this order.
enum class ExportFormat
{
    excel,
    csv
};
enum class PrinterType
{
    bluetooth,
    usb,
    network
};
enum class DevicePlatform
{
    android,
    ios,
    windows
};
enum class PaperSize
{
    mm58,
    mm80,
    a5
};
enum class DesktopPrinterKind
{
    cable,
    wifi
};

// Text form in diagnostics: the enumeration's name, ".", the member's name ("PaperSize.mm80").
QString toDiagnosticText(ExportFormat value);
QString toDiagnosticText(PrinterType value);
QString toDiagnosticText(DevicePlatform value);
QString toDiagnosticText(PaperSize value);

// Stored forms: "android", "ios", "windows"; "roll_58", "roll_80", "a5"; "xlsx", "csv".
QString storedText(DevicePlatform value);
QString storedText(PaperSize value);
QString fileExtension(ExportFormat value);
std::optional<DevicePlatform> devicePlatformFromStored(const QString& text);
std::optional<PaperSize> paperSizeFromStored(const QString& text);

} // namespace velto
