#pragma once

#include <QString>

namespace velto::local {

// Who is asking: the signed-in account's id (merchant or portal customer), nobody, or the
// store itself (procedures and migrations, which do their own checks).
struct Caller
{
    QString uid;
    bool service = false;

    static Caller anonymous() { return {}; }
    static Caller user(const QString& id) { return Caller{id, false}; }
    static Caller system() { return Caller{{}, true}; }
    bool isAnonymous() const { return uid.isEmpty() && !service; }
};

} // namespace velto::local
