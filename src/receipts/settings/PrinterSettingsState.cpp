/*
 * Keeps the selected platform and the stored print choices, and saves new ones. start() sets two
 * loads going: one reads the Windows row for the desktop marks, the other all rows into m_rows,
 * from which applyPlatformPrefs() takes the selected platform's method. options() derives the
 * marks from these fields at each call. A save waits for savePrintPrefs() first; keepSaved() then
 * mirrors it in m_rows, so returning to a platform shows it without another load. After a wait, a
 * ResumeGuard tells whether this object still exists before its members are touched.
 */
#include "receipts/settings/PrinterSettingsState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/PreferenceKeys.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "platform/PreferenceStore.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <algorithm>

namespace velto::receipts {

namespace {

const QString prefsTable = QStringLiteral("user_print_prefs");

void logFailure(const QString& line, const Error& error)
{
    diag::log(line + error.toString());
    diag::log(QStringLiteral("🔍 StackTrace:\n") + error.details);
}

// A failed write is logged and goes no further, so it does not stop the save that follows.
void keepPreference(PreferenceStore& prefs, const QString& key, const QString& value)
{
    if (const Status kept = prefs.setText(key, value); !kept)
        diag::log(QStringLiteral("⚠️ تعذر حفظ ") + key + QStringLiteral(": ") +
                  kept.error().toString());
}

} // namespace

PrinterSettingsState::PrinterSettingsState(AppContext& context, PaperSize paper, QObject* parent)
    : QObject(parent), m_context(context), m_platformPaper(paper)
{}

PrinterSettingsState::~PrinterSettingsState()
{
    endScanSubscription();
}

void PrinterSettingsState::start()
{
    // Shown before either load answers, so the desktop options appear at once, unmarked until
    // then.
    m_platform = DevicePlatform::Windows;
    emit changed();
    // Neither task is awaited and they may finish in either order. That works because they fill
    // different fields: the desktop method and label here, the rows and the platform method in the
    // other.
    loadDesktopPrintPrefs();
    loadAllPrintPrefs();
}

void PrinterSettingsState::selectPlatform(DevicePlatform platform)
{
    m_platform = platform;
    emit changed();
    // The signal above shows the new platform's options; this call then brings its stored method
    // and signals again where that changes the marks.
    applyPlatformPrefs();
}

QString PrinterSettingsState::optionText(Option option)
{
    switch (option) {
    case Option::DesktopCable80:
        return QStringLiteral("طباعة بالكيبل 80 ملم");
    case Option::DesktopCable58:
        return QStringLiteral("طباعة بالكيبل 58 ملم");
    case Option::DesktopCableA5:
        return QStringLiteral("طباعة بالكيبل A5");
    case Option::AndroidBluetooth:
        return QStringLiteral("طباعة بالبلوتوث");
    case Option::AndroidA5:
        return QStringLiteral("طباعة وصل A5");
    case Option::DesktopWifi:
    case Option::IosWifi:
    case Option::AndroidWifi:
        break;
    }
    return QStringLiteral("طباعة واي فاي");
}

// None for an option that is not a cable, which openDesktopPicker() takes as the sign of a network
// printer.
std::optional<QString> PrinterSettingsState::cablePaperLabel(Option option)
{
    switch (option) {
    case Option::DesktopCable80:
        return QStringLiteral("80mm");
    case Option::DesktopCable58:
        return QStringLiteral("58mm");
    case Option::DesktopCableA5:
        return QStringLiteral("a5");
    default:
        return std::nullopt;
    }
}

QList<PrinterSettingsState::OptionEntry> PrinterSettingsState::options() const
{
    const auto entry = [](Option option, bool marked) {
        return OptionEntry{option, optionText(option), marked};
    };
    // Cable marks need the method as well as the label: with a Network method and the label 80mm,
    // only the wifi option is marked. A label not yet loaded equals none of the three texts.
    const bool desktopCable = m_desktopMethod == PrinterType::Usb;
    switch (m_platform) {
    case DevicePlatform::Windows:
        return {entry(Option::DesktopCable80, desktopCable && m_desktopPaperLabel == QLatin1String("80mm")),
                entry(Option::DesktopCable58, desktopCable && m_desktopPaperLabel == QLatin1String("58mm")),
                entry(Option::DesktopCableA5, desktopCable && m_desktopPaperLabel == QLatin1String("a5")),
                entry(Option::DesktopWifi, m_desktopMethod == PrinterType::Network)};
    case DevicePlatform::Ios:
        return {entry(Option::IosWifi, m_platformMethod == PrinterType::Network)};
    case DevicePlatform::Android:
        break;
    }
    // On Android the Usb method stands for the A5 document, because chooseA5() stores it with the
    // method usb.
    return {entry(Option::AndroidBluetooth, m_platformMethod == PrinterType::Bluetooth),
            entry(Option::AndroidWifi, m_platformMethod == PrinterType::Network),
            entry(Option::AndroidA5, m_platformMethod == PrinterType::Usb)};
}

QCoro::Task<> PrinterSettingsState::loadDesktopPrintPrefs()
{
    const std::optional<AuthUser> user = m_context.backend.auth().currentUser();
    // Without a signed-in user there are no rows to ask for, and the marks stay as they are.
    if (!user)
        co_return;
    const ResumeGuard guard(this);
    QueryBuilder request = m_context.backend.from(prefsTable);
    request.select()
        .eq(QStringLiteral("user_id"), user->id)
        .eq(QStringLiteral("platform"), QStringLiteral("windows"));
    const Result<std::optional<RowMap>> row = co_await request.maybeSingle();
    // Comes before any use of the answer, since the next steps write members of an object that may
    // have been destroyed during the request.
    if (guard.gone())
        co_return;
    if (!row) {
        logFailure(QStringLiteral("❌ خطأ أثناء تحميل إعدادات الحاسبة: "), row.error());
        co_return;
    }
    // A successful answer may still hold no row. That is not an error: the desktop simply has no
    // stored choice, and no option gets marked.
    if (!row->has_value()) {
        diag::log(QStringLiteral("⚠️ لا توجد إعدادات للحاسبة محفوظة."));
        co_return;
    }
    const QVariant paper = (*row)->value(QStringLiteral("paper"));
    m_desktopMethod = printerTypeFromMethod((*row)->value(QStringLiteral("method")));
    m_desktopPaperLabel = paperLabelFromText(paper);
    emit changed();
    // Used for the log line alone, where anything other than roll_58 counts as Mm80; the marks go
    // by m_desktopPaperLabel.
    const PaperSize shownPaper =
        paper.toString() == QLatin1String("roll_58") ? PaperSize::Mm58 : PaperSize::Mm80;
    diag::log(QStringLiteral("✅ تم تحميل إعدادات الحاسبة:\nmethod=") + printerTypeName(*m_desktopMethod) +
              QStringLiteral("\npaper=") + paperSizeName(shownPaper));
}

QCoro::Task<> PrinterSettingsState::loadAllPrintPrefs()
{
    const std::optional<AuthUser> user = m_context.backend.auth().currentUser();
    if (!user)
        co_return;
    const ResumeGuard guard(this);
    QueryBuilder request = m_context.backend.from(prefsTable);
    request.select().eq(QStringLiteral("user_id"), user->id);
    const Result<RowList> rows = co_await request.execute();
    if (guard.gone())
        co_return;
    if (!rows) {
        logFailure(QStringLiteral("❌ خطأ أثناء تحميل إعدادات الطباعة: "), rows.error());
        co_return;
    }
    if (rows->isEmpty()) {
        diag::log(QStringLiteral("⚪ لا توجد أي إعدادات طباعة محفوظة لهذا المستخدم"));
        co_return;
    }
    QHash<QString, RowMap> byPlatform;
    for (const RowMap& row : *rows) {
        const QVariant platform = row.value(QStringLiteral("platform"));
        // A row without a platform counts as Android. insert() replaces, so of two rows for one
        // platform the later one in the answer is kept.
        byPlatform.insert(platform.isNull() ? QStringLiteral("android") : platform.toString(), row);
    }
    m_rows = byPlatform;
    emit changed();
    // Works on m_platform as it is now, since another card may have been pressed while the rows
    // were on their way.
    applyPlatformPrefs();
    diag::log(QStringLiteral("✅ تم تحميل جميع إعدادات الطباعة (") + QString::number(rows->size()) +
              QStringLiteral(") منصة"));
}

void PrinterSettingsState::applyPlatformPrefs()
{
    const QString platform = platformText(m_platform);
    const auto found = m_rows.constFind(platform);
    // Example: going from Android with a stored network printer to iOS without a row would
    // otherwise leave Network in place and mark the iOS wifi option.
    if (found == m_rows.cend()) {
        diag::log(QStringLiteral("⚠️ لا توجد إعدادات محفوظة لمنصة: ") + platform);
        // Nothing stored for this platform: the method shown for another one is not its own.
        if (m_platformMethod) {
            m_platformMethod.reset();
            emit changed();
        }
        return;
    }
    const QVariant paper = found->value(QStringLiteral("paper"));
    // A row without a paper is read as the 80 mm roll.
    const QString paperText = paper.isNull() ? QStringLiteral("roll_80") : paper.toString();
    m_platformMethod = printerTypeFromMethod(found->value(QStringLiteral("method")));
    m_platformPaper = paperSizeFromText(paperText);
    emit changed();
    diag::log(QStringLiteral("✅ تطبيق إعدادات المنصة ") + platform + QStringLiteral(" → method=") +
              found->text(QStringLiteral("method")) + QStringLiteral(", paper=") + paperText);
}

void PrinterSettingsState::keepSaved(DevicePlatform platform, const QString& method, const QString& paper)
{
    const QString key = platformText(platform);
    // Starts from the row already held, so its other columns survive and only platform, method and
    // paper are replaced; for a platform without one, value() gives an empty row to fill.
    RowMap row = m_rows.value(key);
    row.insert(QStringLiteral("platform"), key);
    row.insert(QStringLiteral("method"), method);
    row.insert(QStringLiteral("paper"), paper);
    m_rows.insert(key, row);
}

// Sends nothing itself: the setup sheet has already reported the save, and this brings the rows in
// memory and the mark in line with it.
void PrinterSettingsState::networkPrinterSaved()
{
    keepSaved(m_platform, QStringLiteral("wifi"), QStringLiteral("roll_80"));
    m_platformMethod = PrinterType::Network;
    emit changed();
}

QCoro::Task<Status> PrinterSettingsState::chooseA5()
{
    PrintPrefs prefs;
    prefs.platform = m_platform;
    prefs.method = QStringLiteral("usb");
    prefs.paperLabel = QStringLiteral("a5");
    QVariantMap extra;
    extra.insert(QStringLiteral("source"), QStringLiteral("android-usb-a5"));
    prefs.extra = extra;
    const ResumeGuard guard(this);
    const Status saved = co_await savePrintPrefs(m_context, prefs);
    // On failure the error goes back to the caller with rows and mark untouched. If this object is
    // gone, the status is returned without reading a member.
    if (guard.gone() || !saved)
        co_return saved;
    // Passes the paper in its stored form rather than as the label, so the mirrored row reads like
    // a loaded one.
    keepSaved(prefs.platform, prefs.method, storedPaper(prefs.paperLabel));
    m_platformMethod = PrinterType::Usb;
    emit changed();
    co_return Status();
}

// A device without a name is shown with its id, which is all there is to tell it from another.
QString PrinterSettingsState::deviceLabel(const BluetoothDevice& device)
{
    if (device.name.isEmpty())
        return QStringLiteral("(بدون اسم) - ") + device.id;
    return device.name;
}

// Runs for each batch of scan results and once more for the connected devices. Blank names are
// skipped and an id is kept once, as first seen: batches A, B and then A, C leave A, B, C.
void PrinterSettingsState::addCandidates(const QList<BluetoothDevice>& devices)
{
    for (const BluetoothDevice& device : devices) {
        if (device.name.trimmed().isEmpty())
            continue;
        const bool known =
            std::any_of(m_candidates.cbegin(), m_candidates.cend(),
                        [&device](const BluetoothDevice& kept) { return kept.id == device.id; });
        if (!known)
            m_candidates.append(device);
    }
}

void PrinterSettingsState::endScanSubscription()
{
    // Emptying the handle after the disconnect makes a repeated call, such as the destructor's
    // after a finished search, do nothing.
    if (m_scanResults)
        disconnect(m_scanResults);
    m_scanResults = {};
}

QCoro::Task<QList<BluetoothDevice>> PrinterSettingsState::findBluetoothPrinters()
{
    emit notice(Notice::plain(QStringLiteral("🔍 جاري البحث عن الطابعات القريبة...")));
    BluetoothClient* client = m_context.bluetooth;
    // A search already running belongs to its first caller; going on would clear the devices it
    // has gathered so far.
    if (!client || isScanning())
        co_return QList<BluetoothDevice>();
    const ResumeGuard guard(this);
    const std::chrono::milliseconds duration = m_scanDuration;
    m_candidates.clear();
    // Connected before the scan starts, so that results reported during the start are not missed.
    // The list is cleared first, or devices of an earlier search would be offered again.
    m_scanResults =
        connect(client, &BluetoothClient::scanResults, this, &PrinterSettingsState::addCandidates);
    const Status started = co_await client->startScan();
    if (!started) {
        diag::log(QStringLiteral("⚠️ تعذر بدء البحث عن طابعات البلوتوث: ") +
                  started.error().toString());
        // Ends the subscription made above, which would otherwise outlast the failed start.
        if (!guard.gone())
            endScanSubscription();
        co_return QList<BluetoothDevice>();
    }
    // The scan did start, but this object went away meanwhile. The local client pointer is used to
    // stop it, as members can no longer be read.
    if (guard.gone()) {
        client->stopScan();
        co_return QList<BluetoothDevice>();
    }
    QTimer scanning;
    scanning.setSingleShot(true);
    scanning.start(duration);
    // Suspends for the scan's duration without blocking the event loop, so scanResults keeps
    // reaching addCandidates() meanwhile.
    co_await scanning;
    // The client outlives every screen: a scan started is stopped even when the screen has closed.
    client->stopScan();
    if (guard.gone())
        co_return QList<BluetoothDevice>();
    endScanSubscription();
    // A device that is already connected may not turn up in a scan, so these join the same list.
    // If reading them fails, that is logged and the scanned ones still count.
    const Result<QList<BluetoothDevice>> connected = co_await client->connectedDevices();
    if (guard.gone())
        co_return QList<BluetoothDevice>();
    if (connected)
        addCandidates(*connected);
    else
        diag::log(QStringLiteral("⚠️ تعذر قراءة أجهزة البلوتوث المتصلة: ") +
                  connected.error().toString());
    if (m_candidates.isEmpty()) {
        emit notice(Notice::failure(QStringLiteral("❌ لم يتم العثور على أي طابعة.")));
        co_return QList<BluetoothDevice>();
    }
    co_return QList<BluetoothDevice>(m_candidates);
}

// Takes device and label by value because both are read again after the wait, when the caller's
// own may be gone.
QCoro::Task<Status> PrinterSettingsState::saveBluetoothPrinter(BluetoothDevice device, QString label)
{
    // These local copies are written before the backend is asked and do not depend on its answer.
    keepPreference(m_context.prefs, prefkey::printerName, device.name);
    keepPreference(m_context.prefs, prefkey::printerId, device.id);
    keepPreference(m_context.prefs, prefkey::printerPaper, label);
    PrintPrefs prefs;
    prefs.platform = m_platform;
    prefs.method = QStringLiteral("bluetooth");
    prefs.paperLabel = label;
    prefs.deviceName = device.name;
    prefs.deviceAddress = device.id;
    QVariantMap extra;
    extra.insert(QStringLiteral("source"), QStringLiteral("android-bluetooth"));
    prefs.extra = extra;
    const ResumeGuard guard(this);
    const Status saved = co_await savePrintPrefs(m_context, prefs);
    // Rows, mark and success notice follow only a save that went through, while this object still
    // exists.
    if (guard.gone() || !saved)
        co_return saved;
    keepSaved(prefs.platform, prefs.method, storedPaper(label));
    m_platformMethod = PrinterType::Bluetooth;
    emit changed();
    emit notice(Notice::success(QStringLiteral("✅ تم حفظ الطابعة ") + device.name + QStringLiteral(" (") +
                                label + QStringLiteral(") بنجاح")));
    co_return Status();
}

} // namespace velto::receipts
