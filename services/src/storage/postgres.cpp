/*
 * Implements the storage interface on libpq. PostgresConnection::prepare rewrites the
 * placeholders, prepares each distinct text on the server and returns a PostgresStatement that
 * knows it by name. Bound values wait in that statement as text until the first step sends them
 * through execute; the whole result comes back at once, and later steps just walk its rows.
 * prepare and exec try to reopen a lost connection before they do their work.
 */
#include "storage/postgres.hpp"

#include "core/settings.hpp"

#include <libpq-fe.h>

#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quorvel::services {

namespace {

// The message belongs to the connection, so call this before PQfinish. libpq ends its messages
// with a newline, which is trimmed here.
Error pg_error(PGconn* conn, std::string_view what) {
  std::string message = conn ? PQerrorMessage(conn) : "no connection";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return {ErrorKind::Internal, std::string(what) + ": " + message};
}

// The result's own message describes the failed statement; the connection's stands in when there
// is no result or its text is empty.
Error result_error(const PGresult* result, PGconn* conn, std::string_view what) {
  const char* message = result ? PQresultErrorMessage(result) : nullptr;
  if (!message || !*message) return pg_error(conn, what);
  std::string text = message;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return {ErrorKind::Internal, std::string(what) + ": " + text};
}

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

class PostgresConnection;

class PostgresStatement final : public StatementBackend {
public:
  PostgresStatement(PostgresConnection& connection, std::string name) : connection_(connection), name_(std::move(name)) {}

  void bind_text(int index, std::string_view text) override { slot(index) = std::string(text); }
  void bind_integer(int index, std::int64_t number) override { slot(index) = std::to_string(number); }
  void bind_null(int index) override { slot(index) = std::nullopt; }

  Result<bool> step() override;

  std::string text(int column) const override {
    return std::string(PQgetvalue(result_.get(), row_, column),
                       static_cast<std::size_t>(PQgetlength(result_.get(), row_, column)));
  }
  std::int64_t integer(int column) const override {
    // Values arrive as text. "f" and NULL, which libpq returns as an empty string, both parse to
    // 0, so only is_null tells NULL apart.
    const char* value = PQgetvalue(result_.get(), row_, column);
    if (value[0] == 't' && value[1] == '\0') return 1;  // a boolean column
    return std::strtoll(value, nullptr, 10);
  }
  bool is_null(int column) const override { return PQgetisnull(result_.get(), row_, column) != 0; }

private:
  // Grows on demand and leaves gaps as NULL: binding 3 first makes three slots, and 1 and 2 are
  // sent as NULL unless bound later.
  std::optional<std::string>& slot(int index) {
    if (index < 1) index = 1;
    if (static_cast<std::size_t>(index) > parameters_.size()) parameters_.resize(static_cast<std::size_t>(index));
    return parameters_[static_cast<std::size_t>(index - 1)];
  }

  // Borrowed: the connection must outlive its statements.
  PostgresConnection& connection_;
  std::string name_;
  std::vector<std::optional<std::string>> parameters_;
  ResultPtr result_;
  // -1 until the first row; columns may be read only after a step that returned true.
  int row_ = -1;
  bool executed_ = false;
};

class PostgresConnection final : public Connection {
public:
  explicit PostgresConnection(PGconn* conn) : conn_(conn) {}
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;
  ~PostgresConnection() override { PQfinish(conn_); }

  Dialect dialect() const override { return Dialect::Postgres; }

  Result<Statement> prepare(std::string_view sql) override {
    if (auto alive = ensure_connected(); !alive) return alive.error();
    const std::string key(sql);
    auto known = prepared_.find(key);
    if (known == prepared_.end()) {
      // Each distinct text is prepared once per connection and then reused by name.
      std::string name = "q" + std::to_string(prepared_.size() + 1);
      ResultPtr prepared(PQprepare(conn_, name.c_str(), postgres_placeholders(sql).c_str(), 0, nullptr));
      if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) return result_error(prepared.get(), conn_, "prepare");
      // Stored only after success: a failed text leaves the count alone, so the next one takes the
      // same number and names in use do not collide.
      known = prepared_.emplace(key, std::move(name)).first;
    }
    return Statement(std::make_unique<PostgresStatement>(*this, known->second));
  }

  Status exec(const std::string& sql) override {
    if (auto alive = ensure_connected(); !alive) return alive;
    ResultPtr result(PQexec(conn_, sql.c_str()));
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) return result_error(result.get(), conn_, "sql");
    return done();
  }

  int changes() const override { return changes_; }

  Status begin() override { return exec("BEGIN"); }

  Result<ResultPtr> execute(const std::string& name, const std::vector<std::optional<std::string>>& parameters) {
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const auto& parameter : parameters) values.push_back(parameter ? parameter->c_str() : nullptr);
    ResultPtr result(PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                                    nullptr, 0));
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) return result_error(result.get(), conn_, "step");
    // PQcmdTuples gives an empty string for commands without a row count, which atoi reads as 0.
    changes_ = std::atoi(PQcmdTuples(result.get()));
    return result;
  }

private:
  // A connection the server dropped (a restart, a fail-over) is opened again before the next
  // statement; a statement of a transaction that was under way fails instead, as it must.
  Status ensure_connected() {
    if (PQstatus(conn_) == CONNECTION_OK) return done();
    PQreset(conn_);
    // Prepared statements live in the server's session, and the reset starts a new one; names kept
    // from the old session would refer to statements the server does not know.
    prepared_.clear();
    if (PQstatus(conn_) != CONNECTION_OK) return pg_error(conn_, "reconnect");
    return done();
  }

  PGconn* conn_;
  std::unordered_map<std::string, std::string> prepared_;
  int changes_ = 0;
};

Result<bool> PostgresStatement::step() {
  // The statement is sent once, on the first step; values bound after that have no effect.
  if (!executed_) {
    executed_ = true;
    auto result = connection_.execute(name_, parameters_);
    if (!result) return result.error();
    result_ = std::move(result.value());
  }
  if (row_ + 1 >= PQntuples(result_.get())) return false;
  ++row_;
  return true;
}

// Replaces libpq's default processor, which prints server notices to stderr.
void quiet(void*, const char*) {}

}  // namespace

std::string postgres_placeholders(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 8);
  int highest = 0;
  char quote = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    // Question marks inside quoted strings or identifiers are text, not placeholders, and are
    // copied unchanged.
    if (quote) {
      out += c;
      if (c == quote) quote = 0;  // a doubled quote closes and reopens, which comes out the same
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      out += c;
      continue;
    }
    if (c != '?') {
      out += c;
      continue;
    }
    std::size_t end = i + 1;
    while (end < sql.size() && sql[end] >= '0' && sql[end] <= '9') ++end;
    // A bare "?" takes the number after the highest so far, as in SQLite: "a = ?2 AND b = ?"
    // becomes "a = $2 AND b = $3".
    int number = end > i + 1 ? std::atoi(std::string(sql.substr(i + 1, end - i - 1)).c_str()) : highest + 1;
    if (number > highest) highest = number;
    out += '$';
    out += std::to_string(number);
    i = end - 1;
  }
  return out;
}

Result<std::unique_ptr<Connection>> connect_postgres(const std::string& url) {
  PGconn* conn = PQconnectdb(url.c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    // The error is built before PQfinish frees the message. libpq hands back a connection object
    // even when connecting fails, so it must be finished here. The URL may hold a password, so
    // only its redacted form goes into the error.
    Error error = pg_error(conn, "connect " + redact_database_url(url));
    PQfinish(conn);
    return error;
  }
  PQsetNoticeProcessor(conn, quiet, nullptr);
  return std::unique_ptr<Connection>(std::make_unique<PostgresConnection>(conn));
}

}  // namespace quorvel::services
