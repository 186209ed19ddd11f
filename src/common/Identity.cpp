#include "common/Identity.h"

#include "common/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

#include <QStringList>

namespace velto {

namespace {

std::optional<QString> storedId(const PreferenceStore& prefs, const QString& key)
{
    const auto value = prefs.getText(key);
    if (!value || !value->has_value() || (*value)->isEmpty())
        return std::nullopt;
    return **value;
}

} // namespace

std::optional<QString> storedUserId(const PreferenceStore& prefs)
{
    return storedId(prefs, prefkey::UserID);
}

Result<std::optional<QString>> readStoredUserId(const PreferenceStore& prefs)
{
    Result<std::optional<QString>> value = prefs.getText(prefkey::UserID);
    if (!value)
        return value.error();
    if (!value->has_value() || (*value)->isEmpty())
        return std::optional<QString>();
    return value;
}

std::optional<QString> storedDelegateId(const PreferenceStore& prefs)
{
    return storedId(prefs, prefkey::DelegateID);
}

std::optional<QString> storedCustomerUserId(const PreferenceStore& prefs)
{
    return storedId(prefs, prefkey::CustomerUserID);
}

Status storeSignedInIdentity(PreferenceStore& prefs, const QString& userId,
                             const std::optional<QString>& delegateId)
{
    QStringList written;
    const auto undo = [&](const Status& failure) {
        for (const QString& key : std::as_const(written))
            (void)prefs.remove(key);
        return failure;
    };
    const auto text = [&](const QString& key, const QString& value) {
        Status s = prefs.setText(key, value);
        if (s)
            written.append(key);
        return s;
    };
    const auto flag = [&](const QString& key) {
        Status s = prefs.setBool(key, true);
        if (s)
            written.append(key);
        return s;
    };

    if (Status s = text(prefkey::UserID, userId); !s)
        return undo(s);
    if (delegateId) {
        if (Status s = text(prefkey::DelegateID, *delegateId); !s)
            return undo(s);
        if (Status s = flag(prefkey::isDelegate); !s)
            return undo(s);
    }
    if (Status s = flag(prefkey::isLoggedIn); !s)
        return undo(s);
    return {};
}

} // namespace velto
