#pragma once

#include "platform/PrintService.h"

namespace velto {

// The printers the system's print support lists (CUPS on Linux, following CUPS_SERVER). A
// printer in an error state, a stopped queue included, reads as not available.
class DesktopPrintService : public PrintService
{
public:
    QCoro::Task<Result<QList<SystemPrinter>>> systemPrinters() override;
};

} // namespace velto
