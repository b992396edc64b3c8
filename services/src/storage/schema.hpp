// Creates or upgrades the tables of the services' database.
#pragma once

#include "storage/sqlite.hpp"

namespace quorvel::services {

Status migrate(Database& db);

}  // namespace quorvel::services
