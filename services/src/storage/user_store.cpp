/*
 * Keeps accounts and their login tokens in SQLite. Methods hold the database lock throughout, and
 * lookups return an empty optional for a missing row, keeping that apart from a database error.
 * Password and token hashes are stored and returned as given; comparing them is left to the
 * caller.
 */
#include "storage/user_store.hpp"

namespace quorvel::services {

// Lets the UNIQUE constraint decide whether a name is free, so there is no gap between check and
// insert. On a conflict, DO NOTHING returns no row, which becomes the Conflict error. Names
// compare byte by byte: "Ann" and "ann" are two users.
Result<std::int64_t> UserStore::create(const std::string& username, const std::string& password_hash,
                                       std::int64_t now) {
  auto lock = db_.lock();
  auto insert = db_.prepare(
      "INSERT INTO users (username, password_hash, created_at) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(username) DO NOTHING RETURNING id");
  if (!insert) return insert.error();
  insert.value().bind(1, username).bind(2, password_hash).bind(3, now);
  auto row = insert.value().step();
  if (!row) return row.error();
  if (!row.value()) return Error{ErrorKind::Conflict, "the user name '" + username + "' is taken"};
  // The id is read before run() steps past the row and completes the insert.
  const auto id = insert.value().integer(0);
  if (auto rest = insert.value().run(); !rest) return rest.error();
  return id;
}

Result<std::optional<StoredUser>> UserStore::find(const std::string& username) {
  auto lock = db_.lock();
  auto query = db_.prepare("SELECT id, username, password_hash FROM users WHERE username = ?1");
  if (!query) return query.error();
  query.value().bind(1, username);
  auto row = query.value().step();
  if (!row) return row.error();
  if (!row.value()) return std::optional<StoredUser>{};
  auto& q = query.value();
  return std::optional<StoredUser>{StoredUser{q.integer(0), q.text(1), q.text(2)}};
}

// The user must exist, as foreign keys are enforced, and a reused token id is an error.
Status UserStore::add_token(const std::string& token_id, std::int64_t user_id,
                            const std::string& secret_hash, std::int64_t expires_at) {
  auto lock = db_.lock();
  auto insert = db_.prepare("INSERT INTO tokens (id, user_id, secret_hash, expires_at) VALUES (?1, ?2, ?3, ?4)");
  if (!insert) return insert.error();
  insert.value().bind(1, token_id).bind(2, user_id).bind(3, secret_hash).bind(4, expires_at);
  return insert.value().run();
}

// Expiry is not checked here: an expired token is still found until it is deleted, so the caller
// must compare the returned expiry time.
Result<std::optional<StoredToken>> UserStore::token(const std::string& token_id) {
  auto lock = db_.lock();
  auto query = db_.prepare(
      "SELECT t.user_id, u.username, t.secret_hash, t.expires_at FROM tokens t JOIN users u ON u.id = t.user_id "
      "WHERE t.id = ?1");
  if (!query) return query.error();
  query.value().bind(1, token_id);
  auto row = query.value().step();
  if (!row) return row.error();
  if (!row.value()) return std::optional<StoredToken>{};
  auto& q = query.value();
  return std::optional<StoredToken>{StoredToken{q.integer(0), q.text(1), q.text(2), q.integer(3)}};
}

// Succeeds for an unknown id too, since deleting no rows is not an error.
Status UserStore::delete_token(const std::string& token_id) {
  auto lock = db_.lock();
  auto remove = db_.prepare("DELETE FROM tokens WHERE id = ?1");
  if (!remove) return remove.error();
  remove.value().bind(1, token_id);
  return remove.value().run();
}

// The bound is inclusive: with now at 100, a token expiring at 100 goes and one expiring at 101
// stays. Both times must use the same unit.
Status UserStore::delete_expired_tokens(std::int64_t now) {
  auto lock = db_.lock();
  auto remove = db_.prepare("DELETE FROM tokens WHERE expires_at <= ?1");
  if (!remove) return remove.error();
  remove.value().bind(1, now);
  return remove.value().run();
}

}  // namespace quorvel::services
