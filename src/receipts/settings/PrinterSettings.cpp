#include "receipts/settings/PrinterSettings.h"

#include "ui/Navigator.h"

namespace velto::receipts {

// To be written.
QCoro::Task<std::optional<PrinterType>> openPrinterSettings(ui::Navigator&, AppContext&, QColor, PrinterType)
{
    co_return std::nullopt;
}

} // namespace velto::receipts
