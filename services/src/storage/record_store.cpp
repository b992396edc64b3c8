/*
 * Keeps each user's sessions, messages and agents as opaque text bodies in SQLite. The public
 * methods take the database lock, prepare one statement, bind the owner id with the other values,
 * and either run it or hand it to a shared helper. The helpers take no lock themselves, because
 * the mutex is not recursive and their callers already hold it.
 */
#include "storage/record_store.hpp"

namespace quorvel::services {

// Steps through a bound query and collects column 0 of each row, so callers must select the body
// first. No rows gives an empty vector; an error midway discards what was read.
Result<std::vector<std::string>> RecordStore::bodies(Statement& query) {
  std::vector<std::string> rows;
  for (;;) {
    auto row = query.step();
    if (!row) return row.error();
    if (!row.value()) return rows;
    rows.push_back(query.text(0));
  }
}

// Needs SQL with the owner as ?1 and the id as ?2. changes() belongs to the connection, so it is
// read before another statement can overwrite it.
Result<bool> RecordStore::delete_one(const char* sql, std::int64_t user, const std::string& id) {
  auto remove = db_.prepare(sql);
  if (!remove) return remove.error();
  remove.value().bind(1, user).bind(2, id);
  if (auto ran = remove.value().run(); !ran) return ran.error();
  return db_.changes() > 0;
}

// The stored time is the larger of now_ms and the user's highest time plus one. With 1000 as the
// highest, a save at 1000 stores 1001, the next at 1000 stores 1002, and one at 5000 stores 5000.
// A clock that steps back therefore cannot break the order.
Status RecordStore::save_session(std::int64_t user, const std::string& id, const std::string& body, std::int64_t now_ms) {
  auto lock = db_.lock();
  auto upsert = db_.prepare(
      // Strictly increasing per user, so two saves in the same millisecond still list in order.
      "INSERT INTO sessions (user_id, id, body, updated_at) "
      "VALUES (?1, ?2, ?3, MAX(?4, (SELECT COALESCE(MAX(updated_at), 0) + 1 FROM sessions WHERE user_id = ?1))) "
      "ON CONFLICT(user_id, id) DO UPDATE SET body = excluded.body, updated_at = excluded.updated_at");
  if (!upsert) return upsert.error();
  upsert.value().bind(1, user).bind(2, id).bind(3, body).bind(4, now_ms);
  return upsert.value().run();
}

Result<std::vector<std::string>> RecordStore::sessions(std::int64_t user) {
  auto lock = db_.lock();
  auto query = db_.prepare("SELECT body FROM sessions WHERE user_id = ?1 ORDER BY updated_at DESC, rowid DESC");
  if (!query) return query.error();
  query.value().bind(1, user);
  return bodies(query.value());
}

Result<bool> RecordStore::delete_session(std::int64_t user, const std::string& id) {
  auto lock = db_.lock();
  bool existed = false;
  // Messages have no foreign key to sessions, so they need their own delete, and the transaction
  // keeps both or neither. The flag lives outside the lambda because the body can only return a
  // Status.
  auto removed = in_transaction(db_, [&]() -> Status {
    auto session = delete_one("DELETE FROM sessions WHERE user_id = ?1 AND id = ?2", user, id);
    if (!session) return session.error();
    existed = session.value();
    auto messages = delete_one("DELETE FROM messages WHERE user_id = ?1 AND session_id = ?2", user, id);
    if (!messages) return messages.error();
    return done();
  });
  if (!removed) return removed.error();
  return existed;
}

// An update leaves seq alone, so a message moved to another session is listed there by its
// original position.
Status RecordStore::save_message(std::int64_t user, const std::string& id, const std::string& session_id,
                                 const std::string& body) {
  auto lock = db_.lock();
  auto upsert = db_.prepare(
      "INSERT INTO messages (user_id, id, session_id, body) VALUES (?1, ?2, ?3, ?4) "
      "ON CONFLICT(user_id, id) DO UPDATE SET session_id = excluded.session_id, body = excluded.body");
  if (!upsert) return upsert.error();
  upsert.value().bind(1, user).bind(2, id).bind(3, session_id).bind(4, body);
  return upsert.value().run();
}

Result<std::vector<std::string>> RecordStore::messages(std::int64_t user, const std::string& session_id,
                                                       std::int64_t limit, std::int64_t offset) {
  auto lock = db_.lock();
  auto query = db_.prepare(
      "SELECT body FROM messages WHERE user_id = ?1 AND session_id = ?2 ORDER BY seq LIMIT ?3 OFFSET ?4");
  if (!query) return query.error();
  // SQLite treats a negative LIMIT as no limit, so the default of -1 needs no second query.
  query.value().bind(1, user).bind(2, session_id).bind(3, limit).bind(4, offset);
  return bodies(query.value());
}

Result<bool> RecordStore::delete_message(std::int64_t user, const std::string& id) {
  auto lock = db_.lock();
  return delete_one("DELETE FROM messages WHERE user_id = ?1 AND id = ?2", user, id);
}

Status RecordStore::save_agent(std::int64_t user, const std::string& id, const std::string& body) {
  auto lock = db_.lock();
  auto upsert = db_.prepare(
      "INSERT INTO agents (user_id, id, body) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(user_id, id) DO UPDATE SET body = excluded.body");
  if (!upsert) return upsert.error();
  upsert.value().bind(1, user).bind(2, id).bind(3, body);
  return upsert.value().run();
}

Result<std::vector<std::string>> RecordStore::agents(std::int64_t user) {
  auto lock = db_.lock();
  auto query = db_.prepare("SELECT body FROM agents WHERE user_id = ?1 ORDER BY seq");
  if (!query) return query.error();
  query.value().bind(1, user);
  return bodies(query.value());
}

Result<bool> RecordStore::delete_agent(std::int64_t user, const std::string& id) {
  auto lock = db_.lock();
  return delete_one("DELETE FROM agents WHERE user_id = ?1 AND id = ?2", user, id);
}

}  // namespace quorvel::services
