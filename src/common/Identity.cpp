#include "common/Identity.h"

#include "platform/PreferenceStore.h"

#include <QStringList>

namespace velto {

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

    if (Status s = text(QStringLiteral("UserID"), userId); !s)
        return undo(s);
    if (delegateId) {
        if (Status s = text(QStringLiteral("DelegateID"), *delegateId); !s)
            return undo(s);
        if (Status s = flag(QStringLiteral("isDelegate")); !s)
            return undo(s);
    }
    if (Status s = flag(QStringLiteral("isLoggedIn")); !s)
        return undo(s);
    return {};
}

} // namespace velto
