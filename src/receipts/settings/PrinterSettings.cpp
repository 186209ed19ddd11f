#include "receipts/settings/PrinterSettings.h"

#include "receipts/settings/PrinterSettingsScreen.h"
#include "ui/Navigator.h"

namespace velto::receipts {

QCoro::Task<std::optional<PrinterType>> openPrinterSettings(ui::Navigator& navigator, AppContext& context,
                                                            QColor accent, PrinterType type)
{
    auto* screen = new PrinterSettingsScreen(context, accent, type, PaperSize::Mm80);
    const QVariant result = co_await navigator.push(screen);
    if (result.metaType() != QMetaType::fromType<PrinterType>())
        co_return std::nullopt;
    co_return result.value<PrinterType>();
}

} // namespace velto::receipts
