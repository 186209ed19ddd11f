#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QStringList>

namespace velto {

// Reaches the computer's receipt printers by their system names and hands them raw bytes (ESC/POS)
// that no driver touches. One connection at a time: `connectPrinter` chooses the printer the next
// `send` goes to.
class ReceiptPrinterConnector
{
public:
    virtual ~ReceiptPrinterConnector() = default;
    // The names of the printers it can reach, once its listing is complete.
    virtual QCoro::Task<Result<QStringList>> printerNames() = 0;
    // Fails when no printer has that name or it takes no jobs.
    virtual QCoro::Task<Status> connectPrinter(const QString& name) = 0;
    // One raw job with `bytes` to the connected printer; fails unless the printer accepted all of it.
    virtual QCoro::Task<Status> send(const QByteArray& bytes) = 0;
};

} // namespace velto
