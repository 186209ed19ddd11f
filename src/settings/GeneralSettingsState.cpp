/*
 * Holds the general settings between one read of the merchant's user_settings row and the writes
 * back to it. loadUserSettings() comes first, since it sets the user id and the switch list that
 * saveUserSettings() sends. Edits change memory and emit changed; the full save then upserts them
 * as one record. The one-payment rule takes a separate path: it is shown at once, written alone
 * and put back if the write fails. Each coroutine checks after waiting whether the object still
 * exists before it touches a member.
 */
#include "settings/GeneralSettingsState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/UserSettings.h"
#include "core/Diagnostics.h"
#include "core/Money.h"
#include "core/ResumeGuard.h"
#include "settings/SettingsErrors.h"
#include "settings/SettingsState.h"

#include <limits>

namespace velto::settings {

namespace {

const QString kTable = QStringLiteral("user_settings");
const QString kUserId = QStringLiteral("user_id");
const QString kKeepEnabled = QStringLiteral("keep_due_days_enabled");
const QString kKeepValue = QStringLiteral("keep_due_days_value");
const QString kLimitOne = QStringLiteral("limit_one_payment_per_day");

// Columns of the row that are no switch: its keys, and the rules with cards of their own.
bool isSwitchColumn(const QString& column)
{
    static const QStringList others = {QStringLiteral("id"), kUserId,    QStringLiteral("created_at"),
                                       kKeepEnabled,         kKeepValue, kLimitOne};
    // Works by exclusion: a column not listed above becomes a switch card, so a new column in the
    // table that is no switch has to be added to the list.
    return !others.contains(column);
}

// A switch as the sheet shows it: the boolean itself, or a text reading "true" in any case.
bool shownAsOn(const QVariant& value)
{
    // The text "TRUE" counts as on; the text "1", the number 1 and null all count as off.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString)
        return value.toString().toLower() == QLatin1String("true");
    return false;
}

} // namespace

// Supplies the switches for a merchant with no row yet. When a row exists, its own columns decide
// which switches appear and in what order.
const QStringList& GeneralSettingsState::switchColumns()
{
    static const QStringList columns = {
        QStringLiteral("no_duplicate_installments"),
        QStringLiteral("no_past_due_date"),
        QStringLiteral("no_zero_amount"),
        QStringLiteral("send_due_notifications"),
        QStringLiteral("hide_today_received"),
        QStringLiteral("hide_installments_count"),
        QStringLiteral("hide_total_debts"),
    };
    return columns;
}

QString GeneralSettingsState::switchTitle(const QString& column)
{
    static const QHash<QString, QString> titles = {
        {QStringLiteral("no_duplicate_installments"), QStringLiteral("منع الأقساط المكررة لنفس العميل")},
        {QStringLiteral("no_past_due_date"), QStringLiteral("منع استلام مبالغ بتواريخ قديمة")},
        {QStringLiteral("no_zero_amount"), QStringLiteral("منع استلام مبلغ بقيمة صفر")},
        {QStringLiteral("send_due_notifications"), QStringLiteral("إرسال تنبيهات الاستحقاق الى العملاء")},
        {QStringLiteral("hide_today_received"),
         QStringLiteral("إخفاء المبالغ المسددة اليوم في الصفحة الرئيسية")},
        {QStringLiteral("hide_installments_count"), QStringLiteral(" إخفاء عدد الأقساط في الصفحة الرئيسية")},
        {QStringLiteral("hide_total_debts"), QStringLiteral("إخفاء إجمالي الديون في الصفحة الرئيسية")},
    };
    // A column without a title here is shown under its raw column name.
    return titles.value(column, column);
}

int keepDueDaysFromText(const QString& text)
{
    // The range is checked on the 64-bit value before narrowing: 2147483647 is kept, while
    // 2147483648 would overflow an int and gives -1. Zero is valid, so callers must test for below
    // 0, not below 1.
    const std::optional<qint64> days = readTypedWholeNumber(text);
    return days && *days >= 0 && *days <= std::numeric_limits<int>::max() ? int(*days) : -1;
}

GeneralSettingsState::GeneralSettingsState(AppContext& context, SettingsState& tab, QObject* parent)
    : QObject(parent), m_context(context), m_tab(&tab)
{}

QCoro::Task<bool> GeneralSettingsState::loadUserSettings()
{
    const ResumeGuard guard(this);
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return false;
    // Kept for saveUserSettings(), which writes under this id without looking it up again.
    m_userId = *userId;
    const Result<std::optional<UserSettings>> read = co_await readUserSettings(m_context.backend, *userId);
    if (guard.gone())
        co_return false;
    if (!read.ok()) {
        diag::log(QStringLiteral("❌ تعذر قراءة الإعدادات العامة: ") + read.error().toString());
        co_return false;
    }

    // Emptied only after a successful read, so a failed reload keeps the old switches and a
    // repeated load does not append them twice.
    m_switches.clear();
    m_hasRow = read->has_value();
    if (!m_hasRow) {
        for (const QString& column : switchColumns())
            m_switches.append({column, false});
        m_keepDueDaysEnabled = false;
        m_keepDueDaysValue = 0;
        m_limitOnePaymentPerDay = false;
    } else {
        const RowMap& row = (*read)->row;
        for (int i = 0; i < row.size(); ++i) {
            const QString& column = row.keyAt(i);
            if (isSwitchColumn(column))
                m_switches.append({column, shownAsOn(row.valueAt(i))});
        }
        // Stricter than the switches: a real boolean is required, so the text "true" leaves the
        // custom due date off. The same holds for the one-payment rule below.
        const QVariant enabled = row.value(kKeepEnabled);
        m_keepDueDaysEnabled = enabled.typeId() == QMetaType::Bool && enabled.toBool();
        m_keepDueDaysValue = settingWholeNumber(row.value(kKeepValue));
        const QVariant limit = row.value(kLimitOne);
        m_limitOnePaymentPerDay = limit.typeId() == QMetaType::Bool && limit.toBool();
    }
    // A stored 30 fills the field with "30"; a stored 0 leaves it blank so that the placeholder
    // shows.
    m_initialDaysText = m_keepDueDaysValue < 1 ? QString() : QString::number(m_keepDueDaysValue);

    if (m_tab)
        co_await m_tab->_loadBiometricSetting();
    // Checked again because the biometric read is a second wait, during which the object may have
    // been deleted.
    if (guard.gone())
        co_return false;
    Q_EMIT changed();
    co_return true;
}

void GeneralSettingsState::setKeepDueDaysEnabled(bool on)
{
    m_keepDueDaysEnabled = on;
    Q_EMIT changed();
}

// Changes memory alone; an unknown column changes nothing and emits nothing.
void GeneralSettingsState::flipSwitch(const QString& column)
{
    for (Switch& entry : m_switches)
        if (entry.column == column) {
            entry.on = !entry.on;
            Q_EMIT changed();
            return;
        }
}

QCoro::Task<bool> GeneralSettingsState::saveUserSettings(QString daysText)
{
    if (m_saving)
        co_return false;
    // With the option off the typed text is ignored: "15" in the hidden field is still saved as 0.
    // With it on, blank or unreadable text ends the save before anything is written.
    int days = 0;
    if (m_keepDueDaysEnabled) {
        const QString typed = daysText.trimmed();
        if (typed.isEmpty()) {
            Q_EMIT notice(Notice::failure(QStringLiteral("رجاءً اكتب عدد الأيام أو عطّل الخيار.")));
            co_return false;
        }
        days = keepDueDaysFromText(typed);
        if (days < 0) {
            Q_EMIT notice(Notice::failure(QStringLiteral("عدد الأيام يجب أن يكون رقمًا صحيحًا صفر أو أكبر.")));
            co_return false;
        }
    }
    m_keepDueDaysValue = days;

    // Switches go back as plain booleans, even one that was read as text. The one-payment column
    // is left out because saveLimitOnePaymentPerDay() writes it.
    RowMap record;
    for (const Switch& entry : m_switches)
        record.insert(entry.column, entry.on);
    record.insert(kUserId, m_userId);
    record.insert(kKeepEnabled, m_keepDueDaysEnabled);
    record.insert(kKeepValue, days);

    const ResumeGuard guard(this);
    AppContext& context = m_context;
    m_saving = true;
    // Announced before the wait so that the sheet disables its save button; the second signal
    // after the write enables it again.
    Q_EMIT changed();
    QueryBuilder request = context.backend.from(kTable);
    // Matching on user_id updates the merchant's existing row or creates the first one, so saving
    // twice does not add a second row.
    request.upsert(record, kUserId);
    const Result<RowList> written = co_await request.execute();
    if (guard.gone())
        co_return false;
    m_saving = false;
    Q_EMIT changed();
    if (!written.ok()) {
        diag::log(QStringLiteral("❌ فشل حفظ الإعدادات: ") + written.error().toString());
        Q_EMIT notice(Notice::failure(QStringLiteral("فشل حفظ الإعدادات")));
        co_return false;
    }
    m_hasRow = true;
    Q_EMIT notice(Notice::success(QStringLiteral("تم حفظ الإعدادات بنجاح")).lasting(2));
    co_return true;
}

QCoro::Task<> GeneralSettingsState::saveLimitOnePaymentPerDay()
{
    // The flag lives in the tab's state, so it also blocks a second write from a sheet opened
    // after this one was closed.
    if (m_tab && m_tab->limitOneSaving())
        co_return;
    const std::optional<AuthUser> user = m_context.backend.auth().currentUser();
    if (!user || user->id.isEmpty())
        co_return;
    // The old value is kept so that a failed write can restore it; until then the toggle already
    // shows the new one.
    const bool previous = m_limitOnePaymentPerDay;
    const bool next = !previous;
    m_limitOnePaymentPerDay = next;
    // A local copy, because this object may be gone after the wait while the tab is still there.
    const QPointer<SettingsState> tab = m_tab;
    if (tab)
        tab->setLimitOneSaving(true);
    Q_EMIT changed();

    // Only the merchant's own row changes: a merchant without one keeps none (the sign-up creates
    // it, and "حفظ التغييرات" does for an older account).
    RowMap record;
    record.insert(kLimitOne, next);
    const ResumeGuard guard(this);
    QueryBuilder request = m_context.backend.from(kTable);
    // The filter keeps the update to one merchant's row; where no row matches, nothing is written.
    request.update(record).eq(kUserId, user->id);
    const Result<RowList> written = co_await request.execute();
    // Cleared before the guard is checked: if the sheet closed during the write, returning first
    // would leave the tab marked as saving and block later changes.
    if (tab)
        tab->setLimitOneSaving(false);
    // The success path uses locals only, so it needs no guard; the new value is already in place.
    if (written.ok()) {
        diag::log(QStringLiteral("💾 تم حفظ limit_one_payment_per_day = ") +
                  (next ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" في Supabase"));
        co_return;
    }
    diag::log(QStringLiteral("❌ فشل حفظ الإعداد: ") + written.error().toString());
    if (guard.gone())
        co_return;
    // Restores the value from before the click, and changed moves the toggle back before the
    // notice explains why.
    m_limitOnePaymentPerDay = previous;
    Q_EMIT changed();
    Q_EMIT notice(Notice::failure(QStringLiteral("❌ فشل حفظ الإعداد: ") + writeFailureText(written.error())));
}

} // namespace velto::settings
