#pragma once

#include "backend/local/store/Database.h"
#include "core/Result.h"

#include <QTemporaryDir>

#include <memory>

namespace velto::import {

// A copy of a shop's store file at this program's schema: the file is read once, as one
// consistent picture even while the application has it open, and its copy is brought up to date
// by the store's own migrations. The file itself is never written.
class StoreSnapshot
{
public:
    // Refuses a file that is missing, not a store, or written by a newer version of the store.
    static Result<std::unique_ptr<StoreSnapshot>> take(const QString& path);

    local::Database& database() { return m_db; }
    // The schema version of the file, and the one its copy was brought to.
    int fileVersion() const { return m_fileVersion; }
    static int currentVersion();

private:
    StoreSnapshot() = default;

    QTemporaryDir m_dir;
    local::Database m_db;
    int m_fileVersion = 0;
};

} // namespace velto::import
