#include "backend/local/store/Migrations.h"

#include <QList>

namespace velto::local {

const QList<Migration>& migrations()
{
    static const QList<Migration> list = {
        {1, "public schema", &createPublicSchema},
        {2, "internal schema", &createInternalSchema},
    };
    return list;
}

} // namespace velto::local
