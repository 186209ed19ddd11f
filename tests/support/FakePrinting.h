#pragma once

#include "platform/BluetoothClient.h"
#include "platform/BuiltInPrinter.h"
#include "platform/NetworkPrinterLink.h"
#include "platform/PrintService.h"
#include "platform/ReceiptPrinterConnector.h"
#include "platform/ShareSheet.h"
#include "platform/WhatsAppFiles.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

namespace velto::test {

// The failure a fake gives when a test sets one.
Error fakeFailure(const QString& message);

// The system's printers as the test lists them.
class FakePrintService : public PrintService
{
public:
    QCoro::Task<Result<QList<SystemPrinter>>> systemPrinters() override;
    void setNames(const QStringList& names);

    QList<SystemPrinter> printers;
    // The listing fails with this text when set.
    std::optional<QString> failure;
    int lookups = 0;
};

// A receipt-printer connector that keeps what it is sent.
class FakeReceiptPrinterConnector : public ReceiptPrinterConnector
{
public:
    QCoro::Task<Result<QStringList>> printerNames() override;
    QCoro::Task<Status> connectPrinter(const QString& name) override;
    QCoro::Task<Status> send(const QByteArray& bytes) override;

    QStringList names;
    // The listing completes after this long (a slow connector).
    int listAfterMs = 1;
    std::optional<QString> connectFailure;
    std::optional<QString> sendFailure;
    QStringList connects;
    QString connected;
    QList<QByteArray> sent;
};

// Raw TCP sends recorded instead of made.
class FakeNetworkPrinterLink : public NetworkPrinterLink
{
public:
    struct Send
    {
        QString host;
        int port = 0;
        QByteArray bytes;
        std::chrono::milliseconds timeout{0};
    };
    QCoro::Task<Status> sendRaw(QString host, int port, QByteArray bytes,
                                std::chrono::milliseconds connectTimeout) override;

    std::optional<QString> failure;
    int answerAfterMs = 1;
    // A host that never answers: the send fails once its connect time-out has passed.
    bool silent = false;
    QList<Send> sends;
};

// A Bluetooth client whose adapter, permission, scan results and devices the test sets. A
// started scan reports `scanBatches` one after the other, 10 ms apart.
class FakeBluetoothClient : public BluetoothClient
{
    Q_OBJECT
public:
    QCoro::Task<Result<bool>> adapterOn() override;
    QCoro::Task<Result<bool>> locationPermissionGranted() override;
    QCoro::Task<Result<bool>> requestLocationPermission() override;
    QCoro::Task<Status> startScan() override;
    void stopScan() override;
    QCoro::Task<Result<QList<BluetoothDevice>>> connectedDevices() override;
    QCoro::Task<Status> connectDevice(BluetoothDevice device) override;
    QCoro::Task<Status> send(BluetoothDevice device, QByteArray bytes) override;
    QCoro::Task<> disconnectDevice(BluetoothDevice device) override;

    bool adapter = true;
    bool permission = true;
    bool grantOnRequest = true;
    // Every call fails with this text when set (a platform without the client).
    std::optional<QString> unsupported;
    QList<QList<BluetoothDevice>> scanBatches;
    QList<BluetoothDevice> connected;
    // Ids whose connection fails.
    QSet<QString> unreachable;
    std::optional<QString> sendFailure;

    QStringList calls;
    bool scanning = false;
    QList<QPair<BluetoothDevice, QByteArray>> sent;
    QList<BluetoothDevice> disconnected;
};

// A POS terminal's printer service; `failAt` names the call that fails ("connectService",
// "beginTransaction", "prepare", "printPicture", "feedLines", "endTransaction").
class FakeBuiltInPrinter : public BuiltInPrinter
{
public:
    QCoro::Task<Status> connectService() override;
    QCoro::Task<Status> beginTransaction() override;
    QCoro::Task<Status> prepare() override;
    QCoro::Task<Status> printPicture(QByteArray png, QString alignment) override;
    QCoro::Task<Status> feedLines(int lines) override;
    QCoro::Task<Status> endTransaction() override;

    QString failAt;
    QString failText = QStringLiteral("printer offline");
    QStringList calls;
    QList<QByteArray> pictures;
    QStringList alignments;

private:
    QCoro::Task<Status> call(const QString& name);
};

// Keeps what it is asked to share.
class FakeShareSheet : public ShareSheet
{
public:
    struct Share
    {
        QList<SharedFile> files;
        QString text;
        QString subject;
    };
    QCoro::Task<Status> share(QList<SharedFile> files, QString text, QString subject) override;

    std::optional<QString> failure;
    // Answered in place of `failure`: the files kept in this folder but not handed on.
    std::optional<QString> leftIn;
    // The service returns after this long (a sheet the merchant keeps open).
    int answerAfterMs = 1;
    QList<Share> shares;
};

// WhatsApp's file-send service: installed or not (or unable to say), the first `failSends` sends
// failing.
class FakeWhatsAppFiles : public WhatsAppFiles
{
public:
    QCoro::Task<Result<bool>> isInstalled() override;
    QCoro::Task<Status> sendFiles(QStringList paths, QString number) override;

    bool installed = true;
    std::optional<QString> installedFailure;
    int failSends = 0;
    // Each call answers after this long.
    int answerAfterMs = 1;
    QList<QPair<QStringList, QString>> sends;
};

} // namespace velto::test
