/*
 * Stores published conversations in SQLite together with their views, saves and comments. The item
 * list is written as one JSON text and parsed again only when a single conversation is looked up;
 * lists carry just the summary columns, with counts computed by subqueries at read time. Each
 * public method holds the database lock from prepare until its last row is read, while the private
 * row reader relies on its caller's lock.
 */
#include "storage/share_store.hpp"

#include <nlohmann/json.hpp>

namespace quorvel::services {

namespace {

// The columns every summary query selects, in this order.
constexpr const char* kSummaryColumns =
    "s.id, s.title, s.avatar, s.created_at, "
    "(SELECT COUNT(*) FROM share_views v WHERE v.share_id = s.id), "
    "(SELECT COUNT(*) FROM share_saves x WHERE x.share_id = s.id), "
    "(SELECT COUNT(*) FROM share_comments c WHERE c.share_id = s.id)";

// Reads by position, so the indexes must follow kSummaryColumns: a column inserted there shifts
// each later index here and the items index in find().
SharedConversation summary_from(const Statement& row) {
  SharedConversation out;
  out.id = row.text(0);
  out.title = row.text(1);
  // A NULL avatar stays nullopt, because text() would turn it into an empty string.
  if (!row.is_null(2)) out.avatar = row.text(2);
  out.created_at_ms = row.integer(3);
  out.views = row.integer(4);
  out.saves = row.integer(5);
  out.comments = row.integer(6);
  return out;
}

// The replace handler swaps invalid UTF-8 for the replacement character; the default handler would
// throw out of publish().
std::string items_text(const std::vector<ShareItem>& items) {
  auto list = nlohmann::json::array();
  for (const auto& item : items) list.push_back({{"from", item.from}, {"value", item.value}});
  return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Parsing runs with exceptions off, so malformed text yields a discarded value, which is not an
// array and gives an empty list. Elements without string "from" and "value" are skipped:
// [{"from":"human","value":"hi"}, 3] gives one item.
std::vector<ShareItem> items_from(const std::string& text) {
  std::vector<ShareItem> items;
  const auto list = nlohmann::json::parse(text, nullptr, false);
  if (!list.is_array()) return items;
  for (const auto& item : list) {
    // The object check must come first, since value() throws on other types. A missing key falls
    // back to null, which fails the string test.
    if (item.is_object() && item.value("from", nlohmann::json()).is_string() &&
        item.value("value", nlohmann::json()).is_string()) {
      items.push_back({item["from"].get<std::string>(), item["value"].get<std::string>()});
    }
  }
  return items;
}

}  // namespace

// Expects a bound query that starts with kSummaryColumns. Items stay empty, and a failed step
// drops the rows gathered so far.
Result<std::vector<SharedConversation>> ShareStore::summaries(Statement& query) {
  std::vector<SharedConversation> rows;
  for (;;) {
    auto row = query.step();
    if (!row) return row.error();
    if (!row.value()) return rows;
    rows.push_back(summary_from(query));
  }
}

// A plain insert, so an id already in use violates the primary key and returns an error instead of
// replacing the conversation. The counts in the argument are not stored.
Status ShareStore::publish(const SharedConversation& conversation, const std::string& delete_key_hash) {
  auto lock = db_.lock();
  auto insert = db_.prepare(
      "INSERT INTO shares (id, title, avatar, items, delete_key_hash, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!insert) return insert.error();
  auto& stmt = insert.value();
  stmt.bind(1, conversation.id).bind(2, conversation.title);
  if (conversation.avatar) stmt.bind(3, *conversation.avatar);
  else stmt.bind_null(3);
  stmt.bind(4, items_text(conversation.items)).bind(5, delete_key_hash).bind(6, conversation.created_at_ms);
  return stmt.run();
}

Result<std::vector<SharedConversation>> ShareStore::newest(std::int64_t limit) {
  auto lock = db_.lock();
  // The rowid breaks ties between conversations created in the same millisecond, putting the later
  // insert first.
  auto query = db_.prepare(std::string("SELECT ") + kSummaryColumns +
                           " FROM shares s ORDER BY s.created_at DESC, s.rowid DESC LIMIT ?1");
  if (!query) return query.error();
  query.value().bind(1, limit);
  return summaries(query.value());
}

Result<std::optional<SharedConversation>> ShareStore::find(const std::string& id) {
  auto lock = db_.lock();
  auto query = db_.prepare(std::string("SELECT ") + kSummaryColumns + ", s.items FROM shares s WHERE s.id = ?1");
  if (!query) return query.error();
  query.value().bind(1, id);
  auto row = query.value().step();
  if (!row) return row.error();
  if (!row.value()) return std::optional<SharedConversation>();
  auto found = summary_from(query.value());
  // The summary fills columns 0 to 6, so the appended s.items is column 7.
  found.items = items_from(query.value().text(7));
  return std::optional<SharedConversation>(std::move(found));
}

Result<std::optional<std::string>> ShareStore::delete_key_hash(const std::string& id) {
  auto lock = db_.lock();
  auto query = db_.prepare("SELECT delete_key_hash FROM shares WHERE id = ?1");
  if (!query) return query.error();
  query.value().bind(1, id);
  auto row = query.value().step();
  if (!row) return row.error();
  if (!row.value()) return std::optional<std::string>();
  return std::optional<std::string>(query.value().text(0));
}

Result<bool> ShareStore::remove(const std::string& id) {
  auto lock = db_.lock();
  // Views, comments and saves go with it (ON DELETE CASCADE).
  auto remove = db_.prepare("DELETE FROM shares WHERE id = ?1");
  if (!remove) return remove.error();
  remove.value().bind(1, id);
  if (auto ran = remove.value().run(); !ran) return ran.error();
  // SQLite leaves rows removed by foreign key actions out of this count, so it is 1 or 0 however
  // many comments went too.
  return db_.changes() > 0;
}

// The primary key on (share_id, viewer) makes a repeat insert a no-op: views by a, a and b return
// 1, 1 and 2. OR IGNORE does not cover foreign keys, so an unknown conversation gives an error,
// not 0.
Result<std::int64_t> ShareStore::count_view(const std::string& id, const std::string& viewer) {
  auto lock = db_.lock();
  auto insert = db_.prepare("INSERT OR IGNORE INTO share_views (share_id, viewer) VALUES (?1, ?2)");
  if (!insert) return insert.error();
  insert.value().bind(1, id).bind(2, viewer);
  if (auto ran = insert.value().run(); !ran) return ran.error();
  auto count = db_.prepare("SELECT COUNT(*) FROM share_views WHERE share_id = ?1");
  if (!count) return count.error();
  count.value().bind(1, id);
  // COUNT(*) yields exactly one row, so only failure needs testing.
  auto row = count.value().step();
  if (!row) return row.error();
  return count.value().integer(0);
}

Result<std::vector<ShareComment>> ShareStore::comments(const std::string& id) {
  auto lock = db_.lock();
  auto query = db_.prepare(
      "SELECT c.id, c.position, c.content, c.created_at, u.username FROM share_comments c "
      "JOIN users u ON u.id = c.user_id WHERE c.share_id = ?1 ORDER BY c.id");
  if (!query) return query.error();
  query.value().bind(1, id);
  std::vector<ShareComment> out;
  for (;;) {
    auto row = query.value().step();
    if (!row) return row.error();
    if (!row.value()) return out;
    const auto& q = query.value();
    out.push_back({q.integer(0), q.integer(1), q.text(2), q.integer(3), q.text(4)});
  }
}

// RETURNING brings back the new id and the author's name in the same statement, which saves a
// second lookup; the other fields come from the arguments.
Result<ShareComment> ShareStore::add_comment(const std::string& id, std::int64_t user, std::int64_t position,
                                             const std::string& content, std::int64_t now_ms) {
  auto lock = db_.lock();
  auto insert = db_.prepare(
      "INSERT INTO share_comments (share_id, position, user_id, content, created_at) VALUES (?1, ?2, ?3, ?4, ?5) "
      "RETURNING id, (SELECT username FROM users WHERE id = ?3)");
  if (!insert) return insert.error();
  insert.value().bind(1, id).bind(2, position).bind(3, user).bind(4, content).bind(5, now_ms);
  auto row = insert.value().step();
  if (!row) return row.error();
  ShareComment added{insert.value().integer(0), position, content, now_ms, insert.value().text(1)};
  // Steps past the returned row so the insert finishes and its error, if there is one, is
  // reported. The columns are read beforehand because they are no longer valid after this step.
  if (auto finished = insert.value().step(); !finished) return finished.error();
  return added;
}

Result<bool> ShareStore::is_saved(const std::string& id, std::int64_t user) {
  auto lock = db_.lock();
  auto query = db_.prepare("SELECT 1 FROM share_saves WHERE share_id = ?1 AND user_id = ?2");
  if (!query) return query.error();
  query.value().bind(1, id).bind(2, user);
  // The query selects a constant, so whether a row exists is itself the answer.
  return query.value().step();
}

Status ShareStore::set_saved(const std::string& id, std::int64_t user, bool saved, std::int64_t now_ms) {
  auto lock = db_.lock();
  auto change = saved ? db_.prepare("INSERT OR IGNORE INTO share_saves (share_id, user_id, saved_at) VALUES (?1, ?2, ?3)")
                      : db_.prepare("DELETE FROM share_saves WHERE share_id = ?1 AND user_id = ?2");
  if (!change) return change.error();
  change.value().bind(1, id).bind(2, user);
  // The DELETE has only two parameters. Binding a third would record a range error and make run()
  // fail.
  if (saved) change.value().bind(3, now_ms);
  return change.value().run();
}

// Ordered by when the user saved, not by when the conversation was published; rowid settles equal
// times.
Result<std::vector<SharedConversation>> ShareStore::saved_by(std::int64_t user) {
  auto lock = db_.lock();
  auto query = db_.prepare(std::string("SELECT ") + kSummaryColumns +
                           " FROM share_saves m JOIN shares s ON s.id = m.share_id WHERE m.user_id = ?1 "
                           "ORDER BY m.saved_at DESC, m.rowid DESC");
  if (!query) return query.error();
  query.value().bind(1, user);
  return summaries(query.value());
}

}  // namespace quorvel::services
