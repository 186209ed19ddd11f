/*
 * Supplies internal schema hooks that add no tables and simply report success.
 */
#include "backend/local/Database.h"
#include "backend/local/Migrations.h"
#include "backend/local/Schema.h"

namespace velto::local {

void defineInternalTables(Schema&) {}

Status createInternalSchema(Database&)
{
    return {};
}

} // namespace velto::local
