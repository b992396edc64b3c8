// The SQLite engine behind Database: one file, one connection, the desktop default.
#pragma once

#include <memory>
#include <string>

#include "storage/database.hpp"

namespace quorvel::services {

// Opens (creating) the file in WAL mode with foreign keys on.
Result<std::unique_ptr<Connection>> open_sqlite(const std::string& path);

}  // namespace quorvel::services
