/*
 * Reports success without registering any function on the database given.
 */
#include "backend/local/Database.h"
#include "backend/local/Migrations.h"

namespace velto::local {

Status registerSqlFunctions(Database&)
{
    return {};
}

} // namespace velto::local
