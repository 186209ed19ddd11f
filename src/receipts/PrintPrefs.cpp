#include "receipts/PrintPrefs.h"

#include "common/AppContext.h"

namespace velto::receipts {

// To be written.
QString platformText(DevicePlatform)
{
    return {};
}
QString printerTypeName(PrinterType)
{
    return {};
}
QString paperSizeName(PaperSize)
{
    return {};
}
QString storedPaper(const std::optional<QString>&)
{
    return {};
}
PrinterType printerTypeFromMethod(const QVariant&)
{
    return PrinterType::Bluetooth;
}
PaperSize paperSizeFromText(const QVariant&)
{
    return PaperSize::Mm80;
}
QString paperLabelFromText(const QVariant&)
{
    return {};
}
QCoro::Task<Status> savePrintPrefs(AppContext&, PrintPrefs)
{
    co_return Status();
}

} // namespace velto::receipts
