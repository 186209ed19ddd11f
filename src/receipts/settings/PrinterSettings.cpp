/*
 * Opens the printer settings page, waits for it to close and turns its untyped result into an
 * optional printer type. The two entries differ in how the page is shown: pushed on a given
 * navigator, or through showPageFrom() for a widget.
 */
#include "receipts/settings/PrinterSettings.h"

#include "receipts/print/PageOver.h"
#include "receipts/settings/PrinterSettingsScreen.h"
#include "ui/Navigator.h"

namespace velto::receipts {

namespace {

// Compares the exact type first, because value() on an empty variant would return a default
// PrinterType that looks like a choice.
std::optional<PrinterType> printerTypeOf(const QVariant& result)
{
    if (result.metaType() != QMetaType::fromType<PrinterType>())
        return std::nullopt;
    return result.value<PrinterType>();
}

} // namespace

QCoro::Task<std::optional<PrinterType>> openPrinterSettings(ui::Navigator& navigator, AppContext& context,
                                                            QColor accent, PrinterType type)
{
    auto* screen = new PrinterSettingsScreen(context, accent, type, PaperSize::Mm80);
    const QVariant result = co_await navigator.push(screen);
    co_return printerTypeOf(result);
}

QCoro::Task<std::optional<PrinterType>> openPrinterSettings(QWidget* from, AppContext& context, QColor accent,
                                                            PrinterType type)
{
    auto* screen = new PrinterSettingsScreen(context, accent, type, PaperSize::Mm80);
    const QVariant result = co_await showPageFrom(from, screen);
    co_return printerTypeOf(result);
}

} // namespace velto::receipts
