// Move-only owners of a SQLite connection and its prepared statements. Values reach SQL only
// through bound parameters; SQL text is always a literal of ours.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace quorvel::services {

class Statement {
public:
  Statement() = default;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binds by 1-based position; returns *this to chain.
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, std::int64_t number);
  Statement& bind_null(int index);

  // Advances: true when a row is ready, false when done; an Error on failure.
  Result<bool> step();
  // Runs to completion, for statements without rows.
  Status run();

  std::string text(int column) const;
  std::int64_t integer(int column) const;
  bool is_null(int column) const;

private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  Status bind_status_ = done();
};

class Database {
public:
  // Opens (creating) the file in WAL mode with foreign keys on.
  static Result<Database> open(const std::string& path);

  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  Result<Statement> prepare(std::string_view sql);
  // Runs SQL without parameters (schema statements only).
  Status exec(const std::string& sql);
  // Rows changed by the last statement.
  int changes() const;

  // Serialises access: SQLite connections are not shared between threads without it.
  std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(*mutex_); }

private:
  explicit Database(sqlite3* db);
  sqlite3* db_ = nullptr;
  std::unique_ptr<std::mutex> mutex_;
};

// Runs `body` inside BEGIN IMMEDIATE ... COMMIT, rolling back when it returns an Error.
template <class Body>
Status in_transaction(Database& db, Body&& body) {
  if (auto begun = db.exec("BEGIN IMMEDIATE"); !begun) return begun;
  Status result = body();
  if (!result) {
    (void)db.exec("ROLLBACK");
    return result;
  }
  if (auto committed = db.exec("COMMIT"); !committed) {
    (void)db.exec("ROLLBACK");
    return committed;
  }
  return result;
}

}  // namespace quorvel::services
