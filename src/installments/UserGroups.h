#pragma once

#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace velto {
struct AppContext;
}

namespace velto::installments {

// A group the merchant can narrow a list to: its id as text and its name.
struct GroupChoice
{
    QString id;
    QString name;
    friend bool operator==(const GroupChoice&, const GroupChoice&) = default;
};

// The signed-in merchant's groups, newest first; none without a signed-in merchant.
QCoro::Task<Result<QList<GroupChoice>>> loadUserGroups(AppContext& context);

} // namespace velto::installments
