#include "storage/schema.hpp"

#include <array>
#include <string>

namespace quorvel::services {

namespace {

// One entry per schema version; a database at version n runs entries n.. in order. Never edit a
// released entry: add a new one.
constexpr std::array kSqliteMigrations{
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


// The same tables on PostgreSQL, one entry per schema version of this engine (its history
// starts here, so its first entry holds what SQLite reached in several). Tables without an
// integer key of their own get a `seq` column for the insertion order SQLite's rowid gives.
// Knowledge segments are found through a trigram index (pg_trgm), which matches Chinese text
// as well as other languages, like SQLite's trigram tokenizer.
constexpr std::array kPostgresMigrations{
    R"sql(
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE TABLE users (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  username TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE TABLE tokens (
  id TEXT PRIMARY KEY,
  user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  secret_hash TEXT NOT NULL,
  expires_at BIGINT NOT NULL
);
CREATE INDEX tokens_by_user ON tokens (user_id);
CREATE TABLE sessions (
  user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  id TEXT NOT NULL,
  body TEXT NOT NULL,
  updated_at BIGINT NOT NULL,
  seq BIGINT GENERATED ALWAYS AS IDENTITY,
  PRIMARY KEY (user_id, id)
);
CREATE TABLE messages (
  seq BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  id TEXT NOT NULL,
  session_id TEXT NOT NULL,
  body TEXT NOT NULL,
  UNIQUE (user_id, id)
);
CREATE INDEX messages_by_session ON messages (user_id, session_id, seq);
CREATE TABLE agents (
  seq BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  id TEXT NOT NULL,
  body TEXT NOT NULL,
  UNIQUE (user_id, id)
);
CREATE TABLE objects (
  path TEXT PRIMARY KEY,
  owner_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  granted_at BIGINT NOT NULL
);
CREATE TABLE paintings (
  seq BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  owner_id BIGINT REFERENCES users(id) ON DELETE CASCADE,
  group_id TEXT NOT NULL,
  path TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  settings TEXT NOT NULL
);
CREATE INDEX paintings_by_owner ON paintings (owner_id, group_id, seq);
CREATE TABLE shares (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  avatar TEXT,
  items TEXT NOT NULL,
  delete_key_hash TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  seq BIGINT GENERATED ALWAYS AS IDENTITY
);
CREATE INDEX shares_by_age ON shares (created_at, seq);
CREATE TABLE share_views (
  share_id TEXT NOT NULL REFERENCES shares(id) ON DELETE CASCADE,
  viewer TEXT NOT NULL,
  PRIMARY KEY (share_id, viewer)
);
CREATE TABLE share_saves (
  share_id TEXT NOT NULL REFERENCES shares(id) ON DELETE CASCADE,
  user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  saved_at BIGINT NOT NULL,
  seq BIGINT GENERATED ALWAYS AS IDENTITY,
  PRIMARY KEY (share_id, user_id)
);
CREATE INDEX share_saves_by_user ON share_saves (user_id, saved_at);
CREATE TABLE share_comments (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  share_id TEXT NOT NULL REFERENCES shares(id) ON DELETE CASCADE,
  position BIGINT NOT NULL,
  user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  content TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE INDEX share_comments_by_share ON share_comments (share_id, id);
CREATE TABLE knowledge_bases (
  seq BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  user_id BIGINT REFERENCES users(id) ON DELETE CASCADE,
  id TEXT NOT NULL,
  body TEXT NOT NULL,
  UNIQUE NULLS NOT DISTINCT (user_id, id)
);
CREATE TABLE knowledge_documents (
  seq BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  base_seq BIGINT NOT NULL REFERENCES knowledge_bases(seq) ON DELETE CASCADE,
  user_id BIGINT REFERENCES users(id) ON DELETE CASCADE,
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
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  document_seq BIGINT NOT NULL REFERENCES knowledge_documents(seq) ON DELETE CASCADE,
  base_seq BIGINT NOT NULL,
  position BIGINT NOT NULL,
  word_count BIGINT NOT NULL,
  content TEXT NOT NULL
);
CREATE INDEX knowledge_segments_by_document ON knowledge_segments (document_seq, position);
CREATE INDEX knowledge_segments_by_base ON knowledge_segments (base_seq);
CREATE INDEX knowledge_segments_trigrams ON knowledge_segments USING gin (content gin_trgm_ops);
)sql",
};

// Any number fits: it only has to be the same for every instance of the service.
constexpr const char* kMigrationLock = "7170";

Status migrate_sqlite(Database& db) {
  auto version_query = db.prepare("PRAGMA user_version");
  if (!version_query) return version_query.error();
  auto has_row = version_query.value().step();
  if (!has_row) return has_row.error();
  const auto version = static_cast<std::size_t>(version_query.value().integer(0));
  for (std::size_t i = version; i < kSqliteMigrations.size(); ++i) {
    auto applied = in_transaction(db, [&]() -> Status {
      if (auto ok = db.exec(kSqliteMigrations[i]); !ok) return ok;
      // PRAGMA takes no bound parameters; the value is our own loop counter.
      return db.exec("PRAGMA user_version = " + std::to_string(i + 1));
    });
    if (!applied) return applied;
  }
  return done();
}

// Instances starting together take turns: the first applies what is missing under a lock held
// to the end of its transaction, the others find the version already reached.
Status migrate_postgres(Database& db) {
  return in_transaction(db, [&]() -> Status {
    if (auto locked = db.exec(std::string("SELECT pg_advisory_xact_lock(") + kMigrationLock + ")"); !locked) {
      return locked;
    }
    if (auto made = db.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"); !made) return made;
    auto version_query = db.prepare("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    if (!version_query) return version_query.error();
    auto has_row = version_query.value().step();
    if (!has_row) return has_row.error();
    const auto version = static_cast<std::size_t>(version_query.value().integer(0));
    for (std::size_t i = version; i < kPostgresMigrations.size(); ++i) {
      if (auto ok = db.exec(kPostgresMigrations[i]); !ok) return ok;
    }
    if (version >= kPostgresMigrations.size()) return done();
    auto record = db.prepare("INSERT INTO schema_version (version) VALUES (?1)");
    if (!record) return record.error();
    record.value().bind(1, static_cast<std::int64_t>(kPostgresMigrations.size()));
    return record.value().run();
  });
}

}  // namespace

Status migrate(Database& db) { return db.is_postgres() ? migrate_postgres(db) : migrate_sqlite(db); }

}  // namespace quorvel::services
