/*
 * Wraps the SQLite C API so that handles are released by destructors and failures come back as
 * Error values. A Database opens and configures the connection and prepares Statements, which are
 * bound, stepped and read column by column. Nothing here takes the mutex: callers hold lock()
 * while they use the connection and its statements.
 */
#include "storage/sqlite.hpp"

#include <memory>
#include <utility>

namespace quorvel::services {

namespace {

// Must run before another call on the connection, which could replace the message.
Error sql_error(sqlite3* db, std::string_view what) {
  return {ErrorKind::Internal, std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database")};
}

}  // namespace

// The source is left with null handles, so its destructor does nothing, and an earlier bind
// failure travels with the statement.
Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)), bind_status_(other.bind_status_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
    bind_status_ = other.bind_status_;
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so callers may bind temporaries.
  if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
    bind_status_ = sql_error(db_, "bind");
  }
  return *this;
}

Statement& Statement::bind(int index, std::int64_t number) {
  if (sqlite3_bind_int64(stmt_, index, number) != SQLITE_OK) bind_status_ = sql_error(db_, "bind");
  return *this;
}

Statement& Statement::bind_null(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) bind_status_ = sql_error(db_, "bind");
  return *this;
}

// A failed bind is remembered and reported here, which lets bind calls be chained without checks.
// The statement then never executes with a missing value.
Result<bool> Statement::step() {
  if (!bind_status_) return bind_status_.error();
  switch (sqlite3_step(stmt_)) {
    case SQLITE_ROW: return true;
    case SQLITE_DONE: return false;
    default: return sql_error(db_, "step");
  }
}

Status Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return row.error();
    if (!row.value()) return done();
  }
}

// NULL reads as an empty string; use is_null() to tell them apart. The length is asked for after
// the text, so it counts UTF-8 bytes and keeps embedded zeros.
std::string Statement::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

// The mutex is on the heap because std::mutex cannot move and Database must. A moved-from Database
// has none, so lock() must not be called on it.
Database::Database(sqlite3* db) : db_(db), mutex_(std::make_unique<std::mutex>()) {}

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), mutex_(std::move(other.mutex_)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
    mutex_ = std::move(other.mutex_);
  }
  return *this;
}

Database::~Database() { sqlite3_close_v2(db_); }

Result<Database> Database::open(const std::string& path) {
  sqlite3* raw = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &raw, flags, nullptr) != SQLITE_OK) {
    // SQLite usually supplies a handle even when opening fails; the message is read from it before
    // it is closed.
    Error error = sql_error(raw, "open " + path);
    sqlite3_close_v2(raw);
    return error;
  }
  Database db(raw);
  sqlite3_busy_timeout(raw, 5000);
  for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON"}) {
    if (auto ok = db.exec(pragma); !ok) return ok.error();
  }
  return db;
}

// Compiles only the first statement in the text; scripts with several go through exec().
Result<Statement> Database::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    return sql_error(db_, "prepare");
  }
  return Statement(db_, stmt);
}

Status Database::exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    Error error{ErrorKind::Internal, std::string("sql: ") + (message ? message : "unknown")};
    sqlite3_free(message);
    return error;
  }
  return done();
}

int Database::changes() const { return sqlite3_changes(db_); }

}  // namespace quorvel::services
