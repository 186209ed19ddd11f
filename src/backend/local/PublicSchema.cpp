/*
 * Contributes no public tables to the schema and reports success without touching the database.
 */
#include "backend/local/Database.h"
#include "backend/local/Migrations.h"
#include "backend/local/Schema.h"

namespace velto::local {

void definePublicTables(Schema&) {}

Status createPublicSchema(Database&)
{
    return {};
}

} // namespace velto::local
