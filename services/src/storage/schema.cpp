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
    // Knowledge bases. Built-in bases have no owner (user_id NULL) and are readable by everyone;
    // segments are indexed by an FTS5 table with the trigram tokenizer, which matches Chinese
    // text (no word breaks) as well as other languages.
    R"sql(
CREATE TABLE knowledge_bases (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER REFERENCES users(id) ON DELETE CASCADE,
  id TEXT NOT NULL,
  body TEXT NOT NULL,
  UNIQUE (user_id, id)
);
CREATE UNIQUE INDEX knowledge_builtin_bases ON knowledge_bases (id) WHERE user_id IS NULL;
CREATE TABLE knowledge_documents (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  base_seq INTEGER NOT NULL REFERENCES knowledge_bases(seq) ON DELETE CASCADE,
  user_id INTEGER REFERENCES users(id) ON DELETE CASCADE,
  id TEXT NOT NULL,
  path TEXT NOT NULL,
  body TEXT NOT NULL,
  status TEXT NOT NULL,
  error TEXT,
  fingerprint TEXT,
  UNIQUE (base_seq, id)
);
CREATE INDEX knowledge_documents_by_user ON knowledge_documents (user_id, id);
CREATE TABLE knowledge_segments (
  id INTEGER PRIMARY KEY,
  document_seq INTEGER NOT NULL REFERENCES knowledge_documents(seq) ON DELETE CASCADE,
  base_seq INTEGER NOT NULL,
  position INTEGER NOT NULL,
  word_count INTEGER NOT NULL,
  content TEXT NOT NULL
);
CREATE INDEX knowledge_segments_by_document ON knowledge_segments (document_seq, position);
CREATE VIRTUAL TABLE knowledge_fts USING fts5(
  content, content='knowledge_segments', content_rowid='id', tokenize='trigram');
CREATE TRIGGER knowledge_segments_indexed AFTER INSERT ON knowledge_segments BEGIN
  INSERT INTO knowledge_fts (rowid, content) VALUES (new.id, new.content);
END;
CREATE TRIGGER knowledge_segments_dropped AFTER DELETE ON knowledge_segments BEGIN
  INSERT INTO knowledge_fts (knowledge_fts, rowid, content) VALUES ('delete', old.id, old.content);
END;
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
