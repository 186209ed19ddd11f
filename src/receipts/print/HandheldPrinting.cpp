/*
 * Prints the handheld receipt by one of two routes, a Bluetooth printer or the terminal's built-in
 * one, and holds a separate Bluetooth readiness check. Each print route is split in two: a steps
 * coroutine that may return early at many points, and an outer function that then releases what
 * the steps left open and clears the busy mark. The outer function shares a BluetoothRun or a flag
 * with its steps for that purpose. The screen and the Bluetooth client can both disappear during a
 * wait, so progress goes through a guarded writer and the client is tested again after waits.
 */
#include "receipts/print/HandheldPrinting.h"

#include "common/AppContext.h"
#include "common/ErrorText.h"
#include "common/PreferenceKeys.h"
#include "core/Diagnostics.h"
#include "core/SignalWait.h"
#include "platform/BluetoothClient.h"
#include "platform/BuiltInPrinter.h"
#include "platform/PreferenceStore.h"
#include "receipts/EscPos.h"
#include "receipts/HandheldPrintRules.h"
#include "receipts/MobileReceiptPrintState.h"
#include "receipts/print/MobileReceiptPrintScreen.h"
#include "receipts/print/PrinterListDialog.h"
#include "receipts/print/ReceiptCapture.h"
#include "ui/Page.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

namespace velto::receipts {

namespace {

const QString kPrintFailed = QStringLiteral("❌ خطأ أثناء الطباعة: ");

// What a run writes to its screen: only while the screen is open.
class ScreenWriter
{
public:
    // Built while the screen still exists, since it reads the state from it. Afterwards the state
    // pointer is used only when the guard reports the page open, so a run may outlive its screen
    // and its later messages are simply dropped.
    explicit ScreenWriter(MobileReceiptPrintScreen* screen) : m_guard(screen), m_state(screen->state()) {}

    bool open() const { return !m_guard.gone(); }
    void status(const QString& text) const
    {
        if (open())
            m_state->setStatus(text);
    }
    void busy(bool on) const
    {
        if (open())
            m_state->setBusy(on);
    }

private:
    ui::PageGuard m_guard;
    MobileReceiptPrintState* m_state;
};

// What a Bluetooth run holds until its end steps: the printer it connected and its listening to
// the scan.
struct BluetoothRun
{
    // Turns null if the client is destroyed during a wait, which is why the steps look at it again
    // after each await on it.
    QPointer<BluetoothClient> client;
    // Empty until a remembered printer has connected or one has been chosen from the list. A value
    // here makes the end steps schedule a disconnect.
    std::optional<BluetoothDevice> inHand;
    QMetaObject::Connection listening;
};

// The printer a run held is let go a while after the run, whatever came of it; a failure there is
// of no interest.
void disconnectLater(const QPointer<BluetoothClient>& client, const BluetoothDevice& device,
                     std::chrono::milliseconds after)
{
    // The client is also the timer's context object, so if it is destroyed first the callback does
    // not run. The device is captured by value because the run that held it is over by then.
    QTimer::singleShot(after, client.data(), [client, device] {
        if (client) {
            QCoro::Task<> letGo = client->disconnectDevice(device);
        }
    });
}

// The steps of a Bluetooth run from the receipt's bytes to the send; each way out is followed by
// the run's end steps.
QCoro::Task<> bluetoothSteps(MobileReceiptPrintScreen* screen, const ScreenWriter& write, BluetoothRun& run)
{
    // What is needed from the screen is read here, before the first wait, while it is known to
    // exist. Later steps use the guarded writer and the QPointer.
    MobileReceiptPrintState* state = screen->state();
    AppContext& context = state->context();
    const HandheldPrintTimings timings = screen->timings();
    const QPointer<MobileReceiptPrintScreen> host(screen);
    const int width = state->receiptWidth();

    // The bytes first: a receipt that cannot be made into an image is never sent, not even blank.
    const Result<QByteArray> image = captureReceiptImage(screen->captureBoundary(), width);
    if (!image.ok()) {
        write.status(kPrintFailed + errorDescription(image.error()));
        co_return;
    }
    const Result<QByteArray> bytes = buildReceiptEscPos(*image, width);
    if (!bytes.ok()) {
        write.status(kPrintFailed + errorDescription(bytes.error()));
        co_return;
    }

    const QString bluetoothOff = QStringLiteral("❌ الرجاء تفعيل البلوتوث أولاً.");
    if (!run.client) {
        write.status(bluetoothOff);
        co_return;
    }
    const Result<bool> on = co_await run.client->adapterOn();
    // Without a client nothing more can be done, and the run ends without a message of its own.
    // The same test follows the other waits below.
    if (!run.client)
        co_return;
    if (!on.ok()) {
        write.status(kPrintFailed + errorDescription(on.error()));
        co_return;
    }
    if (!*on) {
        write.status(bluetoothOff);
        co_return;
    }

    const QString rememberedId = context.prefs.text(prefkey::printerId);
    if (!rememberedId.isEmpty()) {
        const QString name = context.prefs.text(prefkey::printerName, QStringLiteral("?"));
        write.status(QStringLiteral("🔌 جاري الاتصال بالطابعة المحفوظة (") + name + QStringLiteral(")..."));
        // Only the id is stored in the device used for reconnecting; the remembered name serves
        // the status text.
        BluetoothDevice remembered;
        remembered.id = rememberedId;
        const Status connected = co_await run.client->connectDevice(remembered);
        if (!run.client)
            co_return;
        // Success fills inHand, which skips the whole search below. Failure leaves it empty, so
        // the run falls through to a scan instead of ending.
        if (connected)
            run.inHand = remembered;
        else
            write.status(QStringLiteral(
                "⚠️ لم أستطع الاتصال بالطابعة المحفوظة. سيتم البحث..."));
    }

    if (!run.inHand) {
        write.status(QStringLiteral("🔍 جاري البحث عن الطابعات..."));
        // Shared between this coroutine and the slot. If the run returns before the slot is
        // disconnected, the list still exists for any batch that arrives in between.
        auto found = std::make_shared<QList<BluetoothDevice>>();
        auto collect = [found](const QList<BluetoothDevice>& batch) { found->append(batch); };
        // Connected before the scan starts, so that the first batch is not missed.
        run.listening =
            QObject::connect(run.client.data(), &BluetoothClient::scanResults, run.client.data(), collect);
        const Status started = co_await run.client->startScan();
        if (!run.client)
            co_return;
        if (!started) {
            write.status(kPrintFailed + errorDescription(started.error()));
            co_return;
        }
        // The event loop keeps running during this pause, and batches are appended to the list as
        // they arrive. Stopping and disconnecting afterwards fixes the list before the candidates
        // are worked out.
        co_await pauseFor(timings.scan);
        if (!run.client)
            co_return;
        run.client->stopScan();
        QObject::disconnect(run.listening);
        const Result<QList<BluetoothDevice>> connected = co_await run.client->connectedDevices();
        if (!run.client)
            co_return;
        if (!connected.ok()) {
            write.status(kPrintFailed + errorDescription(connected.error()));
            co_return;
        }
        // Devices already connected are considered along with the scanned ones, so an empty scan
        // alone does not mean that there is no printer to offer.
        const QList<BluetoothDevice> devices = printerCandidates(*found, *connected);
        if (devices.isEmpty()) {
            write.status(QStringLiteral("❌ لم يتم العثور على أي طابعة."));
            co_return;
        }
        // The list needs a screen to appear on, so a run whose screen closed during the scan ends
        // here.
        if (!write.open())
            co_return;
        const std::optional<BluetoothDevice> chosen =
            co_await PrinterListDialog::choosePrinter(host, devices);
        if (!chosen || !run.client)
            co_return;
        // The name is written only if the id was. Either failure ends the run before it connects
        // or sends.
        Status saved = context.prefs.setText(prefkey::printerId, chosen->id);
        if (saved)
            saved = context.prefs.setText(prefkey::printerName, rememberedPrinterName(*chosen));
        if (!saved) {
            write.status(kPrintFailed + errorDescription(saved.error()));
            co_return;
        }
        // Set before connecting, so the end steps let the printer go even when the connection
        // below fails.
        run.inHand = *chosen;
        write.status(QStringLiteral("💾 تم حفظ الطابعة ") + chosen->name);
        // A printer just chosen from the list is reached by connecting to it first.
        const BluetoothDevice device = *chosen;
        const Status connectedNow = co_await run.client->connectDevice(device);
        if (!run.client)
            co_return;
        if (!connectedNow) {
            write.status(kPrintFailed + errorDescription(connectedNow.error()));
            co_return;
        }
    }

    // inHand has a value on both paths to this point: the remembered printer connected, or one was
    // chosen and connected. Paths without a printer have returned already.
    const BluetoothDevice target = *run.inHand;
    const Status sent = co_await run.client->send(target, *bytes);
    if (!run.client)
        co_return;
    if (!sent) {
        write.status(kPrintFailed + errorDescription(sent.error()));
        co_return;
    }
    write.status(QStringLiteral("✅ تمت الطباعة بنجاح"));
}

// The error of a machine whose terminal printer service is missing: as the service says it.
Error noBuiltInPrinter()
{
    return Error::of(QLatin1String("unavailable"), QStringLiteral("no printer found"));
}

// The steps of a built-in run up to the printed receipt; `transactionOpen` tells the caller what is
// left to end.
QCoro::Task<Status> builtInSteps(MobileReceiptPrintScreen* screen, const ScreenWriter& write,
                                 BuiltInPrinter* printer, bool& transactionOpen)
{
    // The steps return their first error and show no failure text; the caller reports it. For
    // example, if connectService() fails the flag is still false and nothing is left to end, but
    // if prepare() fails it is true and the caller ends the transaction.
    const QPointer<MobileReceiptPrintScreen> host(screen);
    const int width = screen->state()->receiptWidth();
    write.busy(true);
    write.status(QStringLiteral("🔄 الاتصال بالطابعة (المكتبة التقليدية)..."));
    if (!printer)
        co_return noBuiltInPrinter();
    Status step = co_await printer->connectService();
    if (!step)
        co_return step;

    write.status(QStringLiteral("🔄 بدء عملية الطباعة..."));
    step = co_await printer->beginTransaction();
    if (!step)
        co_return step;
    transactionOpen = true;

    write.status(QStringLiteral("🔄 تجهيز الصورة..."));
    // If the screen closed during the waits above there is no widget to capture. The null boundary
    // becomes a capture error, and the caller then ends the transaction already begun.
    QWidget* boundary = write.open() && host ? host->captureBoundary() : nullptr;
    const std::optional<QByteArray> rendered =
        boundary ? renderReceiptPng(boundary, 2.5) : std::optional<QByteArray>();
    if (!rendered)
        co_return Error::of(QLatin1String("receipt_capture"),
                            QStringLiteral("لم يتم العثور على المحتوى للطباعة"));
    const QByteArray picture = padReceiptImage(fitReceiptWidth(*rendered, width));

    step = co_await printer->prepare();
    if (!step)
        co_return step;
    const QString alignment = QStringLiteral("LEFT");
    step = co_await printer->printPicture(picture, alignment);
    if (!step)
        co_return step;
    step = co_await printer->feedLines(2);
    if (!step)
        co_return step;

    write.status(QStringLiteral("🖨️ جاري الطباعة..."));
    // Cleared before the call, not after it: if ending fails, the caller must not try to end the
    // same transaction a second time.
    transactionOpen = false;
    step = co_await printer->endTransaction();
    if (!step)
        co_return step;
    write.status(QStringLiteral("✅ تمت الطباعة بنجاح"));
    co_return Status();
}

} // namespace

// Suspends only the calling coroutine, not the thread, so signals and painting go on meanwhile.
// The timer lives in the coroutine's frame until it fires.
QCoro::Task<> pauseFor(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

QCoro::Task<> prepareBluetooth(MobileReceiptPrintScreen* screen)
{
    const ScreenWriter write(screen);
    const QPointer<BluetoothClient> client = screen->state()->context().bluetooth;
    const HandheldPrintTimings timings = screen->timings();
    const QString adapterOff = QStringLiteral("❌ الرجاء التأكد من أن البلوتوث مفعّل.");
    if (!client) {
        write.status(adapterOff);
        co_return;
    }
    // A failing client ends the check without a word: the print run reports it.
    const Result<bool> on = co_await client->adapterOn();
    if (!client || !on.ok())
        co_return;
    if (!*on) {
        write.status(adapterOff);
        co_return;
    }
    Result<bool> granted = co_await client->locationPermissionGranted();
    if (!client || !granted.ok())
        co_return;
    if (!*granted) {
        granted = co_await client->requestLocationPermission();
        if (!client || !granted.ok())
            co_return;
    }
    // Tested again after the request, which overwrites the first answer: a refusal followed by a
    // grant goes on to the scan, and a refusal that stands ends with the message.
    if (!*granted) {
        write.status(QStringLiteral("❌ يتطلب التطبيق صلاحية الموقع للبحث عن الطابعات."));
        co_return;
    }
    // A first scan wakes the client's scanner; what it finds is not kept. It is stopped at its first
    // results, or after a whole scan's time when nothing answers.
    QCoro::Task<Status> starting = client->startScan();
    // Waits for the results signal and not for the start's own outcome, with the time limit as the
    // other way out. The client may have gone by then, hence the test before stopping.
    co_await signalWithin(client.data(), &BluetoothClient::scanResults, timings.scan);
    if (client)
        client->stopScan();
}

QCoro::Task<> printReceiptBluetooth(MobileReceiptPrintScreen* screen)
{
    const ScreenWriter write(screen);
    MobileReceiptPrintState* state = screen->state();
    AppContext& context = state->context();
    const HandheldPrintTimings timings = screen->timings();
    // With the built-in printer chosen nothing is sent over Bluetooth; the status tells the user
    // to press the print button instead.
    if (context.prefs.flag(prefkey::useInnerPrinter, false)) {
        write.busy(false);
        write.status(QStringLiteral(
            "🖨️ الطابعة الداخلية مفعّلة — اضغط على زر الطباعة .."));
        co_return;
    }
    write.busy(true);
    write.status(MobileReceiptPrintState::preparingStatus());
    BluetoothRun run;
    run.client = context.bluetooth;
    co_await bluetoothSteps(screen, write, run);

    // Still connected when the run ended between connecting the slot and the end of the scan, as
    // when startScan() fails. After a completed scan the steps have disconnected it already.
    if (run.listening)
        QObject::disconnect(run.listening);
    // Needs both a printer in hand and a living client. It runs even if the screen has closed, so
    // the connection is not left open with the page gone.
    if (run.inHand && run.client)
        disconnectLater(run.client, *run.inHand, timings.disconnectDelay);
    write.busy(false);
}

QCoro::Task<> printReceiptBuiltIn(MobileReceiptPrintScreen* screen)
{
    const ScreenWriter write(screen);
    const QPointer<MobileReceiptPrintScreen> host(screen);
    BuiltInPrinter* printer = screen->state()->context().builtInPrinter;
    // Passed to the steps by reference and read after they return. It lives in this coroutine's
    // frame, which stays in place while the steps are awaited.
    bool transactionOpen = false;
    const Status done = co_await builtInSteps(screen, write, printer, transactionOpen);
    if (!done) {
        diag::log(QStringLiteral("❌ خطأ في الطباعة التقليدية: ") + done.error().message);
        const QString title = QStringLiteral("خطأ في الطباعة");
        const QString message = builtInPrintErrorMessage(done.error());
        // The screen may have closed during the print, in which case there is nowhere to show the
        // dialog and the log entry above is what remains of the error.
        if (write.open() && host)
            co_await host->showPrintError(title, message);
        write.status(QStringLiteral("❌ فشلت الطباعة"));
    }
    // True only when the steps failed between beginning the transaction and trying to end it. The
    // print's outcome is already decided, so a failure to end it is just logged.
    if (transactionOpen && printer) {
        const Status ended = co_await printer->endTransaction();
        if (!ended)
            diag::log(QStringLiteral("تحذير: مشكلة في إنهاء المعاملة: ") + ended.error().message);
    }
    // Comes last on success and failure alike, so the screen counts as busy until the transaction
    // has been dealt with.
    write.busy(false);
}

} // namespace velto::receipts
