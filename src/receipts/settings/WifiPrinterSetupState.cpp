/*
 * Holds what the network printer sheet needs while it is open: the stored row read by load(), and
 * the two actions, save and test. Each action first checks that nothing is running, then the field
 * texts, and only then raises its flag, so a refused input never shows a button as working. Both
 * flags change through setters that emit changed, which lets the sheet redraw itself, while
 * outcomes travel as notice signals. Every wait is followed by a check that the object still
 * exists before a member is used again.
 */
#include "receipts/settings/WifiPrinterSetupState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/ErrorText.h"
#include "common/PreferenceKeys.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "platform/NetworkPrinterLink.h"
#include "platform/PreferenceStore.h"
#include "receipts/NetworkTestPage.h"

namespace velto::receipts {

WifiPrinterSetupState::WifiPrinterSetupState(AppContext& context, DevicePlatform platform, QObject* parent)
    : QObject(parent), m_context(context), m_platform(platform)
{}

QCoro::Task<> WifiPrinterSetupState::load()
{
    const std::optional<AuthUser> user = m_context.backend.auth().currentUser();
    if (!user)
        co_return;
    const ResumeGuard guard(this);
    QueryBuilder request = m_context.backend.from(QStringLiteral("user_print_prefs"));
    request.select()
        .eq(QStringLiteral("user_id"), user->id)
        .eq(QStringLiteral("platform"), platformText(m_platform));
    const Result<std::optional<RowMap>> row = co_await request.maybeSingle();
    if (guard.gone())
        co_return;
    if (!row) {
        diag::log(QStringLiteral("⚠️ تعذر قراءة إعدادات طابعة الشبكة: ") +
                  row.error().toString());
        co_return;
    }
    // No row is the normal case of a first set-up: m_row stays empty, and the starting texts keep
    // their defaults.
    if (!row->has_value())
        co_return;
    m_row = **row;
    m_initialIp = m_row->text(QStringLiteral("ip"));
    // A stored row may carry a null port; the field then starts with 9100 rather than with an
    // empty text.
    const QVariant port = m_row->value(QStringLiteral("port"));
    m_initialPort = port.isNull() ? QString::number(DefaultPort) : port.toString();
    emit changed();
}

// " 9100 " gives 9100, while "91a" and an empty text fail the conversion, and "0" and "70000"
// convert but fall outside the range.
std::optional<int> WifiPrinterSetupState::portOf(const QString& text)
{
    bool whole = false;
    const int port = text.trimmed().toInt(&whole);
    if (!whole || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

void WifiPrinterSetupState::setSaving(bool on)
{
    m_saving = on;
    emit changed();
}

void WifiPrinterSetupState::setTesting(bool on)
{
    m_testing = on;
    emit changed();
}

QCoro::Task<bool> WifiPrinterSetupState::saveWifiPrinter(QString ipText, QString portText)
{
    if (isBusy())
        co_return false;
    const QString ip = ipText.trimmed();
    if (ip.isEmpty()) {
        emit notice(Notice::warning(QStringLiteral("⚠️ يرجى إدخال IP الطابعة")));
        co_return false;
    }
    const std::optional<int> port = portOf(portText);
    if (!port) {
        emit notice(Notice::warning(QStringLiteral("⚠️ يرجى إدخال Port صحيح")));
        co_return false;
    }
    setSaving(true);
    const ResumeGuard guard(this);
    AppContext& context = m_context;
    const Status saved = co_await saveNetworkPrinterRow(context, m_platform, ip, *port);
    if (guard.gone())
        co_return false;
    // The device keeps the last network printer too, whichever phone platform it was set up for.
    Status kept = saved;
    // Each write runs only if the ones before it succeeded, so kept ends up with the first error,
    // and that is the one the failure notice shows. The row comes first: when it cannot be stored,
    // the device's preferences stay untouched.
    PreferenceStore& prefs = context.prefs;
    if (kept)
        kept = prefs.setText(prefkey::iosPrinterIp, ip);
    if (kept)
        kept = prefs.setInt(prefkey::iosPrinterPort, *port);
    if (kept)
        kept = prefs.setText(prefkey::iosPrinterMethod, QStringLiteral("wifi"));
    if (kept)
        kept = prefs.setText(prefkey::iosPrinterLabel, QStringLiteral("80mm"));
    if (!kept) {
        setSaving(false);
        emit notice(Notice::failure(QStringLiteral("❌ فشل الحفظ: ") + errorDescription(kept.error())));
        co_return false;
    }
    // Saving stays on: the sheet closes now.
    emit notice(Notice::success(QStringLiteral("✅ تم حفظ الإعدادات بنجاح")));
    co_return true;
}

QCoro::Task<> WifiPrinterSetupState::testNetworkPrinter(QString ipText, QString portText)
{
    if (isBusy())
        co_return;
    const QString ip = ipText.trimmed();
    const std::optional<int> port = portOf(portText);
    if (ip.isEmpty() || !port) {
        emit notice(Notice::warning(
            QStringLiteral("⚠️ تأكد من إدخال IP و Port صحيحين قبل الفحص")));
        co_return;
    }
    setTesting(true);
    NetworkPrinterLink* link = m_context.networkPrinter;
    // Starts as a failure, so that a device without a network printer link falls through to the
    // failure notice below without a branch of its own.
    Status sent =
        Error::of(QLatin1String("unavailable"), QStringLiteral("لا يمكن الاتصال بطابعة شبكة من هذا الجهاز"));
    const ResumeGuard guard(this);
    if (link) {
        // The test uses the texts in the fields as they are and stores nothing, so an address can
        // be tried before it is saved.
        const QByteArray page = networkTestPage();
        sent = co_await link->sendRaw(ip, *port, page, m_testTimeout);
        if (guard.gone())
            co_return;
    }
    if (sent) {
        const QString done = QStringLiteral("✅ تم إرسال ورقة الفحص للطابعة");
        diag::log(done);
        emit notice(Notice::success(done));
    } else {
        const QString failed = QStringLiteral("❌ فشل اختبار الطابعة: ") + errorDescription(sent.error());
        diag::log(failed);
        emit notice(Notice::failure(failed));
    }
    // Reached after success and failure alike; until then isBusy() refuses another test or a save.
    setTesting(false);
}

} // namespace velto::receipts
