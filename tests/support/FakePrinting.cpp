/*
 * Answers printing, Bluetooth and sharing requests from fields that a test sets, and keeps what it
 * was asked so the test can compare. The usual path through a coroutine is to note the call,
 * suspend in pause(), then read the failure fields and answer. A QCoro task starts running as soon
 * as it is called, so a call noted before the pause shows at once, while the outcome can still be
 * changed during the wait. The pauses need a running Qt event loop, and the fake has to outlive
 * its pending calls because they use its fields on resuming.
 */
#include "support/FakePrinting.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

namespace velto::test {

namespace {

// The timer lives in the coroutine's frame and so survives the suspension. Even 1 ms sends the
// caller back through the event loop, which lets a test see the state between request and answer.
QCoro::Task<> pause(int ms)
{
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(ms);
    co_await wait;
}

} // namespace

Error fakeFailure(const QString& message)
{
    return Error::of(QLatin1String("fake"), message);
}

void FakePrintService::setNames(const QStringList& names)
{
    printers.clear();
    for (const QString& name : names) {
        SystemPrinter p;
        p.name = name;
        p.url = QStringLiteral("ipp://localhost/printers/") + name;
        printers.append(p);
    }
}

QCoro::Task<Result<QList<SystemPrinter>>> FakePrintService::systemPrinters()
{
    // Counted before the outcome is known, so failed listings count too.
    ++lookups;
    co_await pause(1);
    if (failure)
        co_return fakeFailure(*failure);
    // A copy: g++ 12 moves a member named in co_return, and the next listing would be empty.
    co_return QList<SystemPrinter>(printers);
}

QCoro::Task<Result<QStringList>> FakeReceiptPrinterConnector::printerNames()
{
    // The names are read after this wait: a list that the test changes meanwhile is the one
    // answered.
    co_await pause(listAfterMs);
    // Copied for the same reason as in systemPrinters().
    co_return QStringList(names);
}

QCoro::Task<Status> FakeReceiptPrinterConnector::connectPrinter(const QString& name)
{
    // Holds refused attempts as well, whereas `connected` changes on success alone and otherwise
    // keeps the earlier name.
    connects.append(name);
    co_await pause(1);
    if (connectFailure)
        co_return fakeFailure(*connectFailure);
    connected = name;
    co_return Status();
}

QCoro::Task<Status> FakeReceiptPrinterConnector::send(const QByteArray& bytes)
{
    co_await pause(1);
    if (sendFailure)
        co_return fakeFailure(*sendFailure);
    // Reached on success only, so a failed send leaves no bytes here.
    sent.append(bytes);
    co_return Status();
}

QCoro::Task<Status> FakeNetworkPrinterLink::sendRaw(QString host, int port, QByteArray bytes,
                                                    std::chrono::milliseconds connectTimeout)
{
    // Recorded before the outcome, so sends that time out or fail are in the list too.
    sends.append({host, port, bytes, connectTimeout});
    // Takes precedence over `failure` and ignores `answerAfterMs`. The wait is real: a time-out of
    // 3000 ms holds the caller for three seconds.
    if (silent) {
        co_await pause(int(connectTimeout.count()));
        // As the desktop link says it.
        co_return Error::of(QLatin1String("network_printer"), QStringLiteral("انتهت مهلة الاتصال بالطابعة"),
                            QStringLiteral("Socket operation timed out"));
    }
    co_await pause(answerAfterMs);
    if (failure)
        co_return fakeFailure(*failure);
    co_return Status();
}

QCoro::Task<Result<bool>> FakeBluetoothClient::adapterOn()
{
    // The log keeps the order in which the client's methods were called, including calls that then
    // fail.
    calls.append(QStringLiteral("adapterOn"));
    co_await pause(1);
    if (unsupported)
        co_return fakeFailure(*unsupported);
    co_return adapter;
}

QCoro::Task<Result<bool>> FakeBluetoothClient::locationPermissionGranted()
{
    calls.append(QStringLiteral("permission"));
    co_await pause(1);
    if (unsupported)
        co_return fakeFailure(*unsupported);
    co_return permission;
}

QCoro::Task<Result<bool>> FakeBluetoothClient::requestLocationPermission()
{
    calls.append(QStringLiteral("requestPermission"));
    co_await pause(1);
    if (unsupported)
        co_return fakeFailure(*unsupported);
    // Without the grant the permission stays as it was, so one already given is still answered as
    // true.
    if (grantOnRequest)
        permission = true;
    co_return permission;
}

QCoro::Task<Status> FakeBluetoothClient::startScan()
{
    calls.append(QStringLiteral("startScan"));
    co_await pause(1);
    if (unsupported)
        co_return fakeFailure(*unsupported);
    scanning = true;
    // The delays all count from the same moment, so they have to grow: three batches are due at
    // 10, 20 and 30 ms.
    int at = 10;
    for (const QList<BluetoothDevice>& batch : std::as_const(scanBatches)) {
        // The batch is captured by value because the timer fires after the loop has ended. With
        // `this` as context, Qt drops the timer if the client is destroyed first.
        QTimer::singleShot(at, this, [this, batch] {
            if (scanning)
                emit scanResults(batch);
        });
        at += 10;
    }
    co_return Status();
}

void FakeBluetoothClient::stopScan()
{
    calls.append(QStringLiteral("stopScan"));
    // Pending timers are not cancelled; they find the flag cleared when they fire and emit
    // nothing.
    scanning = false;
}

QCoro::Task<Result<QList<BluetoothDevice>>> FakeBluetoothClient::connectedDevices()
{
    calls.append(QStringLiteral("connectedDevices"));
    co_await pause(1);
    if (unsupported)
        co_return fakeFailure(*unsupported);
    co_return QList<BluetoothDevice>(connected);
}

QCoro::Task<Status> FakeBluetoothClient::connectDevice(BluetoothDevice device)
{
    calls.append(QStringLiteral("connect:") + device.id);
    co_await pause(1);
    if (unsupported)
        co_return fakeFailure(*unsupported);
    // Matched by id alone, and looked at after `unsupported`, which wins when both apply.
    if (unreachable.contains(device.id))
        co_return fakeFailure(QStringLiteral("device unreachable"));
    co_return Status();
}

QCoro::Task<Status> FakeBluetoothClient::send(BluetoothDevice device, QByteArray bytes)
{
    calls.append(QStringLiteral("send:") + device.id);
    co_await pause(1);
    if (unsupported)
        co_return fakeFailure(*unsupported);
    if (sendFailure)
        co_return fakeFailure(*sendFailure);
    // Only delivered bytes are kept here; `calls` has the failed attempts as well.
    sent.append({device, bytes});
    co_return Status();
}

// Finishes without suspending and has no failure path, so both records are complete when the call
// returns.
QCoro::Task<> FakeBluetoothClient::disconnectDevice(BluetoothDevice device)
{
    calls.append(QStringLiteral("disconnect:") + device.id);
    disconnected.append(device);
    co_return;
}

// The shared path of the printer's steps. The name is a reference used again after the pause; the
// callers' temporary strings last until their co_await expression ends.
QCoro::Task<Status> FakeBuiltInPrinter::call(const QString& name)
{
    calls.append(name);
    co_await pause(1);
    if (failAt == name)
        co_return fakeFailure(failText);
    co_return Status();
}

QCoro::Task<Status> FakeBuiltInPrinter::connectService()
{
    co_return co_await call(QStringLiteral("connectService"));
}

QCoro::Task<Status> FakeBuiltInPrinter::beginTransaction()
{
    co_return co_await call(QStringLiteral("beginTransaction"));
}

QCoro::Task<Status> FakeBuiltInPrinter::prepare()
{
    co_return co_await call(QStringLiteral("prepare"));
}

QCoro::Task<Status> FakeBuiltInPrinter::printPicture(QByteArray png, QString alignment)
{
    Status done = co_await call(QStringLiteral("printPicture"));
    // Both lists grow together and only on success, so the same index gives a picture and its
    // alignment.
    if (done) {
        pictures.append(png);
        alignments.append(alignment);
    }
    co_return done;
}

QCoro::Task<Status> FakeBuiltInPrinter::feedLines(int lines)
{
    co_return co_await call(QStringLiteral("feedLines:") + QString::number(lines));
}

QCoro::Task<Status> FakeBuiltInPrinter::endTransaction()
{
    co_return co_await call(QStringLiteral("endTransaction"));
}

QCoro::Task<Status> FakeShareSheet::share(QList<SharedFile> files, QString text, QString subject)
{
    shares.append({files, text, subject});
    co_await pause(answerAfterMs);
    // Checked before `failure`, so this answer wins when both are set.
    if (leftIn)
        co_return Error::of(kSharedFilesLeft, QStringLiteral("folder not opened"), *leftIn);
    if (failure)
        co_return fakeFailure(*failure);
    co_return Status();
}

QCoro::Task<Result<bool>> FakeWhatsAppFiles::isInstalled()
{
    co_await pause(answerAfterMs);
    // Being unable to tell is an error, distinct from a successful answer of false.
    if (installedFailure)
        co_return fakeFailure(*installedFailure);
    co_return installed;
}

QCoro::Task<Status> FakeWhatsAppFiles::sendFiles(QStringList paths, QString number)
{
    sends.append({paths, number});
    co_await pause(answerAfterMs);
    // Counts down once per refused send: with 2, the first two sends fail and the third succeeds.
    // Refused ones are still in `sends`.
    if (failSends > 0) {
        --failSends;
        co_return fakeFailure(QStringLiteral("send refused"));
    }
    co_return Status();
}

} // namespace velto::test
