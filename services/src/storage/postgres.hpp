// The PostgreSQL engine behind Database (libpq): what several instances of the chat service
// share when one machine is not enough.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "storage/database.hpp"

namespace quorvel::services {

// Connects with a "postgresql://" URL or libpq's key=value form.
Result<std::unique_ptr<Connection>> connect_postgres(const std::string& url);

// SQLite's numbered placeholders ("?3") as PostgreSQL's ("$3"); text inside quotes is left
// alone. A bare "?" takes the number after the highest so far, as SQLite numbers it.
std::string postgres_placeholders(std::string_view sql);

}  // namespace quorvel::services
