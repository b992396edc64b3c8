#include "storage/schema.hpp"

#include <array>
#include <string>

namespace quorvel::services {

namespace {

// One entry per schema version; a database at version n runs entries n.. in order. Never edit a
// released entry: add a new one.
constexpr std::array kMigrations{
    R"sql(
CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  username TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE tokens (
  id TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  secret_hash TEXT NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE TABLE sessions (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  id TEXT NOT NULL,
  body TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, id)
);
CREATE TABLE messages (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  id TEXT NOT NULL,
  session_id TEXT NOT NULL,
  body TEXT NOT NULL,
  UNIQUE (user_id, id)
);
CREATE INDEX messages_by_session ON messages (user_id, session_id, seq);
CREATE TABLE agents (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  id TEXT NOT NULL,
  body TEXT NOT NULL,
  UNIQUE (user_id, id)
);
CREATE TABLE objects (
  path TEXT PRIMARY KEY,
  owner_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  granted_at INTEGER NOT NULL
);
)sql",
    // Finished pictures of the painting proxy; the files live in the object store under `path`.
    // Pictures made without signing in have no owner.
    R"sql(
CREATE TABLE paintings (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  owner_id INTEGER REFERENCES users(id) ON DELETE CASCADE,
  group_id TEXT NOT NULL,
  path TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  settings TEXT NOT NULL
);
CREATE INDEX paintings_by_owner ON paintings (owner_id, group_id, seq);
)sql",
    // Shared conversations: public once published; the delete key's hash binds the right to
    // delete to the publisher. Views are one row per viewer, saves one per user.
    R"sql(
CREATE TABLE shares (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  avatar TEXT,
  items TEXT NOT NULL,
  delete_key_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX shares_by_age ON shares (created_at);
CREATE TABLE share_views (
  share_id TEXT NOT NULL REFERENCES shares(id) ON DELETE CASCADE,
  viewer TEXT NOT NULL,
  PRIMARY KEY (share_id, viewer)
) WITHOUT ROWID;
CREATE TABLE share_saves (
  share_id TEXT NOT NULL REFERENCES shares(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  saved_at INTEGER NOT NULL,
  PRIMARY KEY (share_id, user_id)
);
CREATE INDEX share_saves_by_user ON share_saves (user_id, saved_at);
CREATE TABLE share_comments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  share_id TEXT NOT NULL REFERENCES shares(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  content TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX share_comments_by_share ON share_comments (share_id, id);
)sql",
};

}  // namespace

Status migrate(Database& db) {
  auto version_query = db.prepare("PRAGMA user_version");
  if (!version_query) return version_query.error();
  auto has_row = version_query.value().step();
  if (!has_row) return has_row.error();
  const auto version = static_cast<std::size_t>(version_query.value().integer(0));
  for (std::size_t i = version; i < kMigrations.size(); ++i) {
    auto applied = in_transaction(db, [&]() -> Status {
      if (auto ok = db.exec(kMigrations[i]); !ok) return ok;
      // PRAGMA takes no bound parameters; the value is our own loop counter.
      return db.exec("PRAGMA user_version = " + std::to_string(i + 1));
    });
    if (!applied) return applied;
  }
  return done();
}

}  // namespace quorvel::services
