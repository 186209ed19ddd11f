#pragma once

#include <QString>

namespace velto {

// The key a write that adds money carries (a payment, a debt's item or payment, a new contract):
// a UUID made at the first press of its save button and sent again with every retry of it, so
// that a retry after a lost reply gets the first request's answer from the store and writes
// nothing. A sheet holds one until it closes; a screen that stays open after a save (the page's
// item form) takes a new one for its next write.
class RequestKey
{
public:
    // The key of the write in progress: a new one on the first press, the same on every retry.
    const QString& current();
    // The write went through: the next press is a new write with a new key.
    void settle() { m_key.clear(); }

private:
    QString m_key;
};

} // namespace velto
