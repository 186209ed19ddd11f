/*
 * Fails each step of the print sequence with the same "unavailable" error, so a caller that stops
 * at the first failure ends at connectService.
 */
#include "platform/BuiltInPrinter.h"

namespace velto {

namespace {

// The text a terminal's print service gives when it has no printer.
Error noPrinter()
{
    return Error::of(QLatin1String("unavailable"), QStringLiteral("no printer found on this device"));
}

} // namespace

QCoro::Task<Status> DesktopBuiltInPrinter::connectService()
{
    co_return noPrinter();
}

QCoro::Task<Status> DesktopBuiltInPrinter::beginTransaction()
{
    co_return noPrinter();
}

QCoro::Task<Status> DesktopBuiltInPrinter::prepare()
{
    co_return noPrinter();
}

// The picture and alignment are ignored; even a call made out of order gets this error, as no
// state is kept.
QCoro::Task<Status> DesktopBuiltInPrinter::printPicture(QByteArray, QString)
{
    co_return noPrinter();
}

QCoro::Task<Status> DesktopBuiltInPrinter::feedLines(int)
{
    co_return noPrinter();
}

QCoro::Task<Status> DesktopBuiltInPrinter::endTransaction()
{
    co_return noPrinter();
}

} // namespace velto
