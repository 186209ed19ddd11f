#pragma once

#include <QString>

namespace velto::local {

// Who is asking: the signed-in account's id (merchant or portal customer), nobody, or the
// store itself (procedures and migrations, which do their own checks). A delegate's session is
// its merchant's id with the delegate's: it does a delegate's work only.
struct Caller
{
    QString uid;
    bool service = false;
    QString delegateId;
    // The device's session has ended in the store since its last request (a delegate switched
    // off): this request is refused as unauthorized, the next one runs as nobody.
    bool ended = false;

    static Caller anonymous() { return {}; }
    static Caller user(const QString& id) { return Caller{id, false, {}}; }
    static Caller delegate(const QString& merchantId, const QString& id)
    {
        return Caller{merchantId, false, id};
    }
    static Caller endedSession()
    {
        Caller c;
        c.ended = true;
        return c;
    }
    bool isDelegate() const { return !delegateId.isEmpty(); }
    static Caller system() { return Caller{{}, true}; }
    bool isAnonymous() const { return uid.isEmpty() && !service; }
};

} // namespace velto::local
