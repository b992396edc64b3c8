// The one door to everything the chat service keeps: a connection to SQLite (a file, the
// desktop default) or to PostgreSQL (shared by several instances), with statements that bind
// values by position. Values reach SQL only through bound parameters; SQL text is always a
// literal of ours, written with SQLite's "?N" placeholders, which the PostgreSQL connection
// turns into "$N".
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace quorvel::services {

enum class Dialect { Sqlite, Postgres };

// One prepared statement of one engine; Statement is its owner.
class StatementBackend {
public:
  virtual ~StatementBackend() = default;
  virtual void bind_text(int index, std::string_view text) = 0;
  virtual void bind_integer(int index, std::int64_t number) = 0;
  virtual void bind_null(int index) = 0;
  virtual Result<bool> step() = 0;
  virtual std::string text(int column) const = 0;
  virtual std::int64_t integer(int column) const = 0;
  virtual bool is_null(int column) const = 0;
};

class Statement {
public:
  Statement() = default;
  explicit Statement(std::unique_ptr<StatementBackend> backend) : backend_(std::move(backend)) {}

  // Binds by 1-based position; returns *this to chain.
  Statement& bind(int index, std::string_view text) {
    backend_->bind_text(index, text);
    return *this;
  }
  Statement& bind(int index, std::int64_t number) {
    backend_->bind_integer(index, number);
    return *this;
  }
  Statement& bind_null(int index) {
    backend_->bind_null(index);
    return *this;
  }

  // Advances: true when a row is ready, false when done; an Error on failure.
  Result<bool> step() { return backend_->step(); }
  // Runs to completion, for statements without rows.
  Status run();

  std::string text(int column) const { return backend_->text(column); }
  std::int64_t integer(int column) const { return backend_->integer(column); }
  bool is_null(int column) const { return backend_->is_null(column); }

private:
  std::unique_ptr<StatementBackend> backend_;
};

// One connection of one engine.
class Connection {
public:
  virtual ~Connection() = default;
  virtual Dialect dialect() const = 0;
  virtual Result<Statement> prepare(std::string_view sql) = 0;
  virtual Status exec(const std::string& sql) = 0;
  virtual int changes() const = 0;
  virtual Status begin() = 0;
};

class Database {
public:
  // Opens (creating) a SQLite file in WAL mode with foreign keys on.
  static Result<Database> open(const std::string& path);
  // Connects to PostgreSQL: a "postgresql://" or "postgres://" URL, or libpq's key=value form.
  static Result<Database> connect(const std::string& url);
  // PostgreSQL when `url` is set, else the SQLite file at `sqlite_path`.
  static Result<Database> open_configured(const std::string& url, const std::string& sqlite_path);

  explicit Database(std::unique_ptr<Connection> connection)
      : connection_(std::move(connection)), mutex_(std::make_unique<std::mutex>()) {}

  Dialect dialect() const { return connection_->dialect(); }
  bool is_postgres() const { return dialect() == Dialect::Postgres; }
  // The column that orders rows by insertion where a table has no sequence of its own.
  const char* insertion_order() const { return is_postgres() ? "seq" : "rowid"; }

  Result<Statement> prepare(std::string_view sql) { return connection_->prepare(sql); }
  // Runs SQL without parameters (schema and transaction statements only).
  Status exec(const std::string& sql) { return connection_->exec(sql); }
  // Rows changed by the last statement.
  int changes() const { return connection_->changes(); }
  // Starts a transaction that takes the write lock at once where the engine has one.
  Status begin() { return connection_->begin(); }

  // Serialises access: one connection is never used by two threads at once.
  std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(*mutex_); }

private:
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<std::mutex> mutex_;
};

// Runs `body` inside a transaction, rolling back when it returns an Error.
template <class Body>
Status in_transaction(Database& db, Body&& body) {
  if (auto begun = db.begin(); !begun) return begun;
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
