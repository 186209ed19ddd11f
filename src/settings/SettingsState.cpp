/*
 * Keeps the settings tab's state in memory, reads and writes the two device settings through the
 * preference store, and asks the biometric service what the device can do. start() launches four
 * independent loads that may finish in any order; each updates its own fields and emits changed,
 * which the screen answers by redrawing. The lock counts as enabled only when the device supports
 * it and the stored flag is set, and both loads that touch it keep to that. Coroutines that use
 * members after a wait check a ResumeGuard first, since this object may have been destroyed by
 * then.
 */
#include "settings/SettingsState.h"

#include "common/AppContext.h"
#include "common/ErrorText.h"
#include "common/PreferenceKeys.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "platform/Biometrics.h"
#include "platform/PreferenceStore.h"

namespace velto::settings {

namespace {

constexpr const char* kBiometricLog = "Biometric";

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// For the log only; an empty list gives [] rather than an empty text, so a device with nothing
// enrolled can be told apart.
QString kindsText(const QList<BiometricKind>& kinds)
{
    QStringList names;
    for (const BiometricKind kind : kinds)
        names.append(biometricKindName(kind));
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

SettingsState::SettingsState(AppContext& context, QObject* parent) : QObject(parent), m_context(context) {}

void SettingsState::start()
{
    // The two coroutines run up to their first real wait and then let start() go on, so the plain
    // reads below often come before the support answer. Until it arrives m_biometricSupported is
    // false and the lock shows as off, even where the stored flag is true.
    _loadBiometricSetting();
    loadBiometricLabel();
    readStoredBiometric();
    readAppFontSize();
}

void SettingsState::setOpeningTileIndex(std::optional<int> index)
{
    // Setting the same index again emits nothing, which spares the screen a redraw.
    if (m_openingTile == index)
        return;
    m_openingTile = index;
    Q_EMIT changed();
}

QString SettingsState::biometricDescription() const
{
    return m_biometricSupported
               ? QStringLiteral("عند التفعيل، سيُطلب التحقق بالبصمة عند فتح التطبيق أو العودة من الخلفية.")
               : QStringLiteral("جرب استخدام بصمة الاصبع/الوجه أو لا توجد بصمة مسجّلة.");
}

void SettingsState::setLimitOneSaving(bool saving)
{
    if (m_limitOneSaving == saving)
        return;
    m_limitOneSaving = saving;
    Q_EMIT changed();
}

void SettingsState::readStoredBiometric()
{
    // The switch never shows a lock the device cannot keep; the support check, which may answer
    // before or after this read, applies the same rule.
    m_biometricEnabled = m_biometricSupported && m_context.prefs.flag(prefkey::biometricEnabled, false);
    Q_EMIT changed();
}

void SettingsState::readAppFontSize()
{
    // A device with no stored choice counts as on, matching the field's initial value.
    m_appFontSizeOn = m_context.prefs.flag(prefkey::useAppFontSize, true);
    diag::log(QStringLiteral("useAppFontSize = ") + yesNo(m_appFontSizeOn));
    Q_EMIT changed();
}

QCoro::Task<> SettingsState::_loadBiometricSetting()
{
    const ResumeGuard guard(this);
    // Taken before the first wait because the stored flag is read further down ahead of the guard
    // check, when this object may be gone. The reference goes straight to the context, which must
    // outlive the task.
    AppContext& context = m_context;
    diag::log(kBiometricLog, QStringLiteral("[_loadBiometricSetting] start"));
    bool supported = false;
    if (Biometrics* biometrics = context.biometrics) {
        const bool device = co_await biometrics->isDeviceSupported();
        const bool canCheck = co_await biometrics->canCheckBiometrics();
        const QList<BiometricKind> kinds = co_await biometrics->availableBiometrics();
        diag::log(kBiometricLog, QStringLiteral("isDeviceSupported=%1 canCheckBiometrics=%2 available=%3")
                                     .arg(yesNo(device), yesNo(canCheck), kindsText(kinds)));
        // All three answers are needed: a device with a sensor but nothing enrolled returns an
        // empty list and counts as unsupported.
        supported = device && canCheck && !kinds.isEmpty();
    } else {
        diag::log(kBiometricLog, QStringLiteral("error in support check: no biometric service"));
    }
    // Read again after the waits, so a value stored while the device was answering is the one
    // used.
    const bool stored = context.prefs.flag(prefkey::biometricEnabled, false);
    diag::log(
        kBiometricLog,
        QStringLiteral("stored biometric_enabled=%1 supported=%2").arg(yesNo(stored), yesNo(supported)));
    if (guard.gone())
        co_return;
    // Both fields change before the signal, so a listener never sees an enabled lock on an
    // unsupported device.
    m_biometricSupported = supported;
    m_biometricEnabled = supported && stored;
    Q_EMIT changed();
    diag::log(kBiometricLog, QStringLiteral("state: supported=%1 enabled=%2")
                                 .arg(yesNo(m_biometricSupported), yesNo(m_biometricEnabled)));
}

QCoro::Task<> SettingsState::loadBiometricLabel()
{
    const ResumeGuard guard(this);
    Biometrics* biometrics = m_context.biometrics;
    if (!biometrics) {
        diag::log(QStringLiteral("❌ Biometric check error: no biometric service"));
        co_return;
    }
    const QList<BiometricKind> kinds = co_await biometrics->availableBiometrics();
    if (guard.gone())
        co_return;
    // Face comes first: a device that reports both face and fingerprint gets the face label. Other
    // kinds, or none, get the plain one.
    if (kinds.contains(BiometricKind::Face))
        m_biometricLabel = faceLabel();
    else if (kinds.contains(BiometricKind::Fingerprint))
        m_biometricLabel = fingerprintLabel();
    else
        m_biometricLabel = plainLabel();
    Q_EMIT changed();
}

Status SettingsState::toggleAppFontSize()
{
    const bool next = !m_appFontSizeOn;
    // Written first and taken into memory only on success. No changed signal follows; the caller
    // acts on the returned status.
    if (Status stored = m_context.prefs.setBool(prefkey::useAppFontSize, next); !stored) {
        diag::log(QStringLiteral("❌ useAppFontSize: ") + stored.error().message);
        return stored;
    }
    m_appFontSizeOn = next;
    return {};
}

QCoro::Task<> SettingsState::toggleBiometricLock()
{
    const ResumeGuard guard(this);
    // Support is false until the check has finished, so a press before that also ends with this
    // message.
    if (!m_biometricSupported) {
        Q_EMIT notice(Notice::plain(QStringLiteral("استخدام بصمة الاصبع/الوجه أو غير مُهيأ.")));
        co_return;
    }
    const bool next = !m_biometricEnabled;
    // Only switching on asks for the check; switching off goes straight to the write. A refused or
    // failed check leaves the switch and the stored flag untouched.
    if (next) {
        const bool passed = co_await authenticateToEnableLock();
        if (guard.gone() || !passed)
            co_return;
    }
    // The switch moves before the write. If the write fails when turning on, the value goes false,
    // true, false, with a changed signal for each step.
    m_biometricEnabled = next;
    Q_EMIT changed();
    if (Status stored = m_context.prefs.setBool(prefkey::biometricEnabled, next); !stored) {
        // The gate reads the stored value: a switch that shows a lock the device never keeps would
        // lie, so it goes back and says so.
        diag::log(QStringLiteral("❌ biometric_enabled: ") + stored.error().message);
        m_biometricEnabled = !next;
        Q_EMIT changed();
        Q_EMIT notice(
            Notice::failure(QStringLiteral("❌ فشل حفظ الإعداد: ") + errorDescription(stored.error())));
        co_return;
    }
    Q_EMIT notice(next ? Notice::success(QStringLiteral("تم تفعيل القفل بالبصمة")).lasting(2)
                       : Notice::warning(QStringLiteral("تم إيقاف القفل بالبصمة"))
                             .lasting(2)
                             .withIcon(QStringLiteral("lock_open")));
}

QCoro::Task<bool> SettingsState::authenticateToEnableLock()
{
    // No guard is needed here: after the waits only locals and a static text are used, and the
    // caller checks its own guard on return.
    Biometrics* biometrics = m_context.biometrics;
    if (!biometrics) {
        diag::log(QStringLiteral("⚠️ الجهاز لا يدعم البصمة"));
        co_return false;
    }
    const bool device = co_await biometrics->isDeviceSupported();
    const bool canCheck = co_await biometrics->canCheckBiometrics();
    if (!device || !canCheck) {
        diag::log(QStringLiteral("⚠️ الجهاز لا يدعم البصمة"));
        co_return false;
    }
    BiometricCheckOptions options;
    options.biometricOnly = true;
    options.stickyAuth = true;
    options.sensitiveTransaction = true;
    options.useErrorDialogs = true;
    const Result<bool> passed = co_await biometrics->authenticate(unlockReason(), options);
    // A platform error and a check that was not passed both reach the caller as false; only the
    // error is logged.
    if (!passed.ok()) {
        diag::log(QStringLiteral("❌ Biometric platform error: ") + passed.error().toString());
        co_return false;
    }
    co_return *passed;
}

} // namespace velto::settings
