#pragma once

// A statement's columns read into plain values, for the benchmarks' hand-written anchors.

#include <optional>
#include <sqlite3.h>
#include <string>

namespace velto::bench {

inline std::optional<std::string> optionalText(sqlite3_stmt* stmt, int i)
{
    if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                       size_t(sqlite3_column_bytes(stmt, i)));
}

inline std::optional<double> optionalNumber(sqlite3_stmt* stmt, int i)
{
    if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_double(stmt, i);
}

} // namespace velto::bench
