#pragma once

#include "core/Result.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velto {

class BackendClient;

// The merchant's rules for payments and contracts (`user_settings`, one row per merchant). A rule
// is on only when its column holds the boolean true; a text that reads "true" is off. The day
// count of the due-date rule counts only as a whole number above 0.
struct UserSettings
{
    bool keepDueDaysEnabled = false;
    int keepDueDaysValue = 0;
    bool noPastDueDate = false;
    bool limitOnePaymentPerDay = false;
    bool noZeroAmount = false;
    bool noDuplicateInstallments = false;
    RowMap row; // the row as read

    static UserSettings fromRow(const RowMap& row);
    // The due-date rule with a day count above 0.
    bool keepsDueDays() const { return keepDueDaysEnabled && keepDueDaysValue > 0; }
};

// On only for the boolean true.
bool settingRuleOn(const QVariant& value);
// An integer, or a text holding a whole number; 0 for anything else (a decimal included).
int settingWholeNumber(const QVariant& value);

// The merchant's row, read whole; nothing when the merchant has none.
QCoro::Task<Result<std::optional<UserSettings>>> readUserSettings(BackendClient& backend, QString userId);

} // namespace velto
