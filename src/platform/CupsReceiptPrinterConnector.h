#pragma once

#include "platform/ReceiptPrinterConnector.h"

namespace velto {

// Receipt printers as the queues of the CUPS scheduler (the one CUPS_SERVER names, else this
// computer's own). A job is sent raw: the bytes reach the printer as they are, through no filter
// or driver. libcups blocks while it talks to the scheduler, so every call runs on a worker
// thread with a connection of its own and the interface thread only awaits the answer.
class CupsReceiptPrinterConnector : public ReceiptPrinterConnector
{
public:
    // The scheduler's queues, in its order.
    QCoro::Task<Result<QStringList>> printerNames() override;
    // Fails when the queue does not exist, refuses jobs or is stopped (a job would wait there and
    // the merchant would be told the receipt was printed).
    QCoro::Task<Status> connectPrinter(const QString& name) override;
    // Looks at the queue again, then sends one raw job; any step the scheduler does not confirm
    // fails the send.
    QCoro::Task<Status> send(const QByteArray& bytes) override;

private:
    QString m_queue;
};

} // namespace velto
