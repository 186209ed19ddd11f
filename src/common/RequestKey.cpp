/*
 * Makes the key on first use and keeps it until settle() clears it.
 */
#include "common/RequestKey.h"

#include <QUuid>

namespace velto {

const QString& RequestKey::current()
{
    if (m_key.isEmpty())
        m_key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return m_key;
}

} // namespace velto
