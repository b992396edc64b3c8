/*
 * Picks the engine from the configured URL and wraps the opened connection in a Database, passing
 * errors on unchanged.
 */
#include "storage/database.hpp"

#include "storage/postgres.hpp"
#include "storage/sqlite.hpp"

namespace quorvel::services {

// Rows are stepped over and dropped; the loop ends at the first error or when step reports no more
// rows.
Status Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return row.error();
    if (!row.value()) return done();
  }
}

Result<Database> Database::open(const std::string& path) {
  auto connection = open_sqlite(path);
  if (!connection) return connection.error();
  return Database(std::move(connection.value()));
}

Result<Database> Database::connect(const std::string& url) {
  auto connection = connect_postgres(url);
  if (!connection) return connection.error();
  return Database(std::move(connection.value()));
}

Result<Database> Database::open_configured(const std::string& url, const std::string& sqlite_path) {
  return url.empty() ? open(sqlite_path) : connect(url);
}

}  // namespace quorvel::services
