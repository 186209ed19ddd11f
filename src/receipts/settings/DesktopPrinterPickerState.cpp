/*
 * Holds what the printer page has listed, chosen and typed, and turns it into the merchant's
 * stored print preferences. Changes are announced through `changed`, and refused input or the
 * outcome of a save through `notice`. Both coroutines may be overtaken by the object's
 * destruction, so each checks a ResumeGuard after its wait before touching a member.
 */
#include "receipts/settings/DesktopPrinterPickerState.h"

#include "common/AppContext.h"
#include "common/ErrorText.h"
#include "core/ResumeGuard.h"

namespace velto::receipts {

namespace {

// Spaces around the number are allowed: " 9100 " gives 9100, while "91a" and an empty text give
// none. A negative number passes, so the caller checks the range.
std::optional<int> wholeNumber(const QString& text)
{
    bool whole = false;
    const int value = text.trimmed().toInt(&whole);
    return whole ? std::optional<int>(value) : std::nullopt;
}

} // namespace

DesktopPrinterPickerState::DesktopPrinterPickerState(AppContext& context, DesktopPrinterKind kind,
                                                     DevicePlatform platform,
                                                     std::optional<QString> paperLabel, QObject* parent)
    : QObject(parent), m_context(context), m_kind(kind), m_platform(platform),
      m_paperLabel(std::move(paperLabel))
{}

QCoro::Task<> DesktopPrinterPickerState::listPrinters()
{
    // Listings may overlap (a tap asks again): the last one asked for decides.
    const int listing = ++m_listings;
    m_listing = true;
    emit changed();
    // This error is the answer when there is no print service; with one, its result replaces it.
    Result<QList<SystemPrinter>> printers =
        Error::of(QLatin1String("unavailable"), QStringLiteral("لا توجد خدمة طباعة على هذا الجهاز"));
    if (PrintService* service = m_context.printService) {
        const ResumeGuard guard(this);
        printers = co_await service->systemPrinters();
        if (guard.gone())
            co_return;
    }
    // If listing 1 is still waiting when a tap starts listing 2, the answer to 1 is dropped here,
    // whichever comes first. m_printers keeps the previous answer until the latest one arrives.
    if (listing != m_listings)
        co_return;
    m_listing = false;
    m_printers = printers;
    emit changed();
}

void DesktopPrinterPickerState::choosePrinter(const QString& name)
{
    m_chosen = name;
    emit changed();
}

void DesktopPrinterPickerState::ipTyped(const QString& text)
{
    m_ip = text.trimmed();
}

void DesktopPrinterPickerState::portTyped(const QString& text)
{
    if (const std::optional<int> port = wholeNumber(text))
        m_port = *port;
}

// Checks everything before marking itself busy, so refused input leaves the form usable. The
// result is true only when the preferences were stored and this object still exists.
QCoro::Task<bool> DesktopPrinterPickerState::save(QString ipField, QString portField)
{
    if (m_busy)
        co_return false;
    PrintPrefs prefs;
    prefs.platform = m_platform;
    QVariantMap extra;
    if (m_kind == DesktopPrinterKind::Cable) {
        if (!m_chosen) {
            emit notice(Notice::warning(QStringLiteral("اختر طابعة أولاً")));
            co_return false;
        }
        prefs.method = QStringLiteral("usb");
        prefs.paperLabel = m_paperLabel;
        prefs.deviceName = m_chosen;
        extra.insert(QStringLiteral("source"), cableSource());
    } else {
        // Text reported by ipTyped() wins, even when it was cleared to nothing; the field's text
        // counts only when none was reported.
        const QString ip = (m_ip ? *m_ip : ipField).trimmed();
        if (ip.isEmpty()) {
            emit notice(Notice::warning(QStringLiteral("أدخل IP الطابعة")));
            co_return false;
        }
        const int port = wholeNumber(portField).value_or(m_port);
        // A TCP port is 1 to 65535; anything else would be stored and never reached.
        if (port < 1 || port > 65535) {
            emit notice(Notice::warning(QStringLiteral("أدخل Port صالح")));
            co_return false;
        }
        m_ip = ip;
        m_port = port;
        prefs.method = QStringLiteral("wifi");
        prefs.ip = ip;
        prefs.port = port;
        extra.insert(QStringLiteral("note"), networkNote());
    }
    prefs.extra = extra;
    // Set before the wait, so a second call returns false at the top instead of storing twice.
    m_busy = true;
    emit changed();
    const ResumeGuard guard(this);
    const Status saved = co_await savePrintPrefs(m_context, prefs);
    if (guard.gone())
        co_return false;
    if (!saved) {
        // Cleared and announced before the notice, so the form can be used again by the time the
        // failure is told.
        m_busy = false;
        emit changed();
        emit notice(Notice::failure(QStringLiteral("فشل الحفظ: ") + errorDescription(saved.error())));
        co_return false;
    }
    // m_busy stays set after a success, so no further save can start while the page closes.
    emit notice(Notice::success(QStringLiteral("تم حفظ الإعدادات بنجاح")));
    co_return true;
}

} // namespace velto::receipts
