#include "storage/sqlite.hpp"

#include <sqlite3.h>

#include <utility>

namespace quorvel::services {

namespace {

Error sql_error(sqlite3* db, std::string_view what) {
  return {ErrorKind::Internal, std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database")};
}

class SqliteStatement final : public StatementBackend {
public:
  SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement() override { sqlite3_finalize(stmt_); }

  void bind_text(int index, std::string_view text) override {
    check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
  }
  void bind_integer(int index, std::int64_t number) override { check(sqlite3_bind_int64(stmt_, index, number)); }
  void bind_null(int index) override { check(sqlite3_bind_null(stmt_, index)); }

  Result<bool> step() override {
    if (!bind_status_) return bind_status_.error();
    switch (sqlite3_step(stmt_)) {
      case SQLITE_ROW: return true;
      case SQLITE_DONE: return false;
      default: return sql_error(db_, "step");
    }
  }

  std::string text(int column) const override {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }
  std::int64_t integer(int column) const override { return sqlite3_column_int64(stmt_, column); }
  bool is_null(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

private:
  void check(int code) {
    if (code != SQLITE_OK) bind_status_ = sql_error(db_, "bind");
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  Status bind_status_ = done();
};

class SqliteConnection final : public Connection {
public:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  ~SqliteConnection() override { sqlite3_close_v2(db_); }

  Dialect dialect() const override { return Dialect::Sqlite; }

  Result<Statement> prepare(std::string_view sql) override {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
      return sql_error(db_, "prepare");
    }
    return Statement(std::make_unique<SqliteStatement>(db_, stmt));
  }

  Status exec(const std::string& sql) override {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      Error error{ErrorKind::Internal, std::string("sql: ") + (message ? message : "unknown")};
      sqlite3_free(message);
      return error;
    }
    return done();
  }

  int changes() const override { return sqlite3_changes(db_); }

  // IMMEDIATE takes the write lock at the start, so a transaction never fails half-way for a
  // writer that began after it.
  Status begin() override { return exec("BEGIN IMMEDIATE"); }

private:
  sqlite3* db_;
};

}  // namespace

Result<std::unique_ptr<Connection>> open_sqlite(const std::string& path) {
  sqlite3* raw = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &raw, flags, nullptr) != SQLITE_OK) {
    Error error = sql_error(raw, "open " + path);
    sqlite3_close_v2(raw);
    return error;
  }
  auto connection = std::make_unique<SqliteConnection>(raw);
  sqlite3_busy_timeout(raw, 5000);
  for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON"}) {
    if (auto ok = connection->exec(pragma); !ok) return ok.error();
  }
  return std::unique_ptr<Connection>(std::move(connection));
}

}  // namespace quorvel::services
