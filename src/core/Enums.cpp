/*
 * Maps the enumerations to fixed texts and back. The diagnostic and stored forms come from
 * switches, and the two reading functions search by calling storedText on each candidate, so
 * writing and reading share one table.
 */
#include "core/Enums.h"

namespace velto {

QString toDiagnosticText(ExportFormat value)
{
    switch (value) {
    case ExportFormat::excel:
        return QStringLiteral("ExportFormat.excel");
    case ExportFormat::csv:
        return QStringLiteral("ExportFormat.csv");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return {};
}

QString toDiagnosticText(PrinterType value)
{
    switch (value) {
    case PrinterType::bluetooth:
        return QStringLiteral("PrinterType.bluetooth");
    case PrinterType::usb:
        return QStringLiteral("PrinterType.usb");
    case PrinterType::network:
        return QStringLiteral("PrinterType.network");
    }
    return {};
}

QString toDiagnosticText(DevicePlatform value)
{
    // The stored words equal the member names here, so changing one changes the diagnostic text
    // too. PaperSize cannot do this: mm80 is stored as "roll_80".
    return QStringLiteral("DevicePlatform.") + storedText(value);
}

QString toDiagnosticText(PaperSize value)
{
    switch (value) {
    case PaperSize::mm58:
        return QStringLiteral("PaperSize.mm58");
    case PaperSize::mm80:
        return QStringLiteral("PaperSize.mm80");
    case PaperSize::a5:
        return QStringLiteral("PaperSize.a5");
    }
    return {};
}

QString storedText(DevicePlatform value)
{
    switch (value) {
    case DevicePlatform::android:
        return QStringLiteral("android");
    case DevicePlatform::ios:
        return QStringLiteral("ios");
    case DevicePlatform::windows:
        return QStringLiteral("windows");
    }
    return {};
}

QString storedText(PaperSize value)
{
    switch (value) {
    case PaperSize::mm58:
        return QStringLiteral("roll_58");
    case PaperSize::mm80:
        return QStringLiteral("roll_80");
    case PaperSize::a5:
        return QStringLiteral("a5");
    }
    return {};
}

QString fileExtension(ExportFormat value)
{
    return value == ExportFormat::excel ? QStringLiteral("xlsx") : QStringLiteral("csv");
}

std::optional<DevicePlatform> devicePlatformFromStored(const QString& text)
{
    // A new platform must join this list, or its stored text will not read back. The match is
    // exact: "Android" gives nothing.
    for (const DevicePlatform p : {DevicePlatform::android, DevicePlatform::ios, DevicePlatform::windows}) {
        if (storedText(p) == text)
            return p;
    }
    return std::nullopt;
}

std::optional<PaperSize> paperSizeFromStored(const QString& text)
{
    // For "roll_80", mm58 yields "roll_58" and is passed over, then mm80 matches.
    for (const PaperSize p : {PaperSize::mm58, PaperSize::mm80, PaperSize::a5}) {
        if (storedText(p) == text)
            return p;
    }
    return std::nullopt;
}

} // namespace velto
