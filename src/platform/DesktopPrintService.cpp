#include "platform/DesktopPrintService.h"

#include <QPrinterInfo>

namespace velto {

QCoro::Task<Result<QList<SystemPrinter>>> DesktopPrintService::systemPrinters()
{
    // Qt's print support belongs to the interface thread; the listing takes a few milliseconds
    // against a local scheduler, and an empty list at once when none runs.
    QList<SystemPrinter> printers;
    const QList<QPrinterInfo> infos = QPrinterInfo::availablePrinters();
    for (const QPrinterInfo& info : infos) {
        SystemPrinter printer;
        printer.name = info.printerName();
        // The system's name is the printer's address for the print service.
        printer.url = printer.name;
        printer.model = info.makeAndModel();
        printer.location = info.location();
        printer.comment = info.description();
        printer.isDefault = info.isDefault();
        printer.isAvailable = info.state() != QPrinter::Error;
        printers.append(printer);
    }
    co_return printers;
}

} // namespace velto
