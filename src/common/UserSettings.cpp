/*
 * Reads one user's settings row from the backend and turns its loosely typed columns into flags
 * and a day count. The converters never fail: a missing column or a value of another type becomes
 * false or 0, so a rule stays off unless the row clearly turns it on.
 */
#include "common/UserSettings.h"

#include "backend/BackendClient.h"

namespace velto {

bool settingRuleOn(const QVariant& value)
{
    // toBool() would also accept non-zero numbers and the text "true", so the type is tested
    // first.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

int settingWholeNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        bool ok = false;
        const int n = value.toInt(&ok);
        return ok ? n : 0;
    }
    // Blanks at the ends are dropped, so " 7 " gives 7; "3.5", an empty text or a number beyond
    // the range of int gives 0.
    case QMetaType::QString: {
        bool ok = false;
        const int n = value.toString().trimmed().toInt(&ok);
        return ok ? n : 0;
    }
    default:
        return 0;
    }
}

UserSettings UserSettings::fromRow(const RowMap& row)
{
    UserSettings s;
    s.keepDueDaysEnabled = settingRuleOn(row.value(QStringLiteral("keep_due_days_enabled")));
    s.keepDueDaysValue = settingWholeNumber(row.value(QStringLiteral("keep_due_days_value")));
    s.noPastDueDate = settingRuleOn(row.value(QStringLiteral("no_past_due_date")));
    s.limitOnePaymentPerDay = settingRuleOn(row.value(QStringLiteral("limit_one_payment_per_day")));
    s.noZeroAmount = settingRuleOn(row.value(QStringLiteral("no_zero_amount")));
    s.noDuplicateInstallments = settingRuleOn(row.value(QStringLiteral("no_duplicate_installments")));
    s.row = row;
    return s;
}

// The id is taken by value so that it lives through the wait; the backend must outlive it too. A
// failed request returns its error, which stays distinct from a missing row.
QCoro::Task<Result<std::optional<UserSettings>>> readUserSettings(BackendClient& backend, QString userId)
{
    QueryBuilder request = backend.from(QStringLiteral("user_settings"));
    request.select(QStringLiteral("*")).eq(QStringLiteral("user_id"), userId).limit(1);
    const Result<std::optional<RowMap>> row = co_await request.maybeSingle();
    if (!row.ok())
        co_return row.error();
    if (!row->has_value())
        co_return std::optional<UserSettings>();
    co_return std::optional<UserSettings>(UserSettings::fromRow(**row));
}

} // namespace velto
