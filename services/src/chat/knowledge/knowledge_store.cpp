/*
 * Keeps knowledge bases, their documents and text segments in SQLite, and answers questions by
 * ranking segments. A base with a NULL user_id is built in, and an empty Owner stands for the
 * service, which may change it. Lookups by id yield a BaseRef or DocumentRef whose seq numbers the
 * later calls work with. replace_segments writes the rows that search reads: search breaks the
 * question into terms, gathers candidates through the trigram index and a scan, then scores them
 * in memory once the database lock is released.
 */
#include "chat/knowledge/knowledge_store.hpp"

#include <algorithm>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "chat/knowledge/utf8.hpp"
#include "core/limits.hpp"

namespace quorvel::services {

namespace {

using Json = nlohmann::ordered_json;

// Compact JSON on one line. Invalid UTF-8 inside a string becomes the replacement character; the
// library's default handler would throw instead.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// An empty owner is bound as NULL, and the SQL operator then decides what it matches: "user_id IS
// ?" finds the built-in rows, while "user_id = ?" is not true for any row.
void bind_owner(Statement& statement, int index, Owner owner) {
  if (owner) statement.bind(index, *owner);
  else statement.bind_null(index);
}

// Beyond ASCII, whatever lies outside the listed punctuation blocks counts as a word character, so
// accented letters and Chinese stay inside a run. The gap between the two full-width ranges,
// 0xFF10 to 0xFF19, keeps full-width digits as word characters.
bool is_word_char(char32_t cp) {
  if (cp < 0x80) return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
  // Punctuation blocks of CJK and full-width forms separate words like ASCII punctuation.
  if ((cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFF00 && cp <= 0xFF0F) || (cp >= 0xFF1A && cp <= 0xFF20) ||
      (cp >= 0x2000 && cp <= 0x206F)) {
    return false;
  }
  return true;
}

// Splits text into lower-cased stretches of word characters: "PDF-Datei, v2" gives "pdf", "datei"
// and "v2". Only ASCII letters are folded. next_code_point moves i forward, which is why the loop
// has no step of its own.
std::vector<std::u32string> runs_of(const std::string& text) {
  std::vector<std::u32string> runs(1);
  for (std::size_t i = 0; i < text.size();) {
    auto cp = next_code_point(text, i);
    if (cp >= 'A' && cp <= 'Z') cp = cp - 'A' + 'a';
    if (is_word_char(cp)) runs.back() += cp;
    else if (!runs.back().empty()) runs.emplace_back();
  }
  if (runs.back().empty()) runs.pop_back();
  return runs;
}

std::string utf8_of(std::u32string_view text) {
  std::string out;
  for (const char32_t cp : text) append_utf8(out, cp);
  return out;
}

bool is_ascii_run(std::u32string_view run) {
  for (const char32_t cp : run) {
    if (cp >= 0x80) return false;
  }
  return true;
}

// Reads one row whose columns must be seq, id, body, user_id, in that order. A NULL user_id is
// what makes the base built-in. A body that does not parse is tolerated and leaves the name empty,
// because parse is told not to throw.
Result<BaseRef> base_row(Statement& query) {
  auto row = query.step();
  if (!row) return row.error();
  if (!row.value()) return Error{ErrorKind::NotFound, "no knowledge base with this id"};
  BaseRef base;
  base.seq = query.integer(0);
  base.id = query.text(1);
  base.builtin = query.is_null(3);
  auto body = Json::parse(query.text(2), nullptr, false);
  if (body.is_object() && body.contains("name") && body["name"].is_string()) base.name = body["name"].get<std::string>();
  return base;
}

Result<DocumentRef> document_row(Statement& query) {
  auto row = query.step();
  if (!row) return row.error();
  if (!row.value()) return Error{ErrorKind::NotFound, "no document with this id"};
  DocumentRef doc;
  doc.seq = query.integer(0);
  doc.base_seq = query.integer(1);
  doc.id = query.text(2);
  doc.path = query.text(3);
  doc.status = query.text(5);
  doc.fingerprint = query.is_null(6) ? "" : query.text(6);
  auto body = Json::parse(query.text(4), nullptr, false);
  if (body.is_object() && body.contains("name") && body["name"].is_string()) doc.name = body["name"].get<std::string>();
  return doc;
}

// document_row reads these columns by index, so a change of order here must be made there as well.
constexpr const char* kDocumentColumns = "seq, base_seq, id, path, body, status, fingerprint";

}  // namespace

// Builds the MATCH expression for the trigram index. An ASCII run of three or more characters
// becomes one quoted term, and a run holding other characters becomes its overlapping
// three-character windows: "数据库表" gives "数据库" OR "据库表". Shorter runs are skipped because the index
// has no entry below three characters. Duplicates are dropped, and max_terms bounds the size of
// the query.
std::string trigram_query(const std::string& question, std::size_t max_terms) {
  std::vector<std::string> terms;
  std::unordered_set<std::string> seen;
  auto add = [&](std::string term) {
    if (terms.size() < max_terms && seen.insert(term).second) terms.push_back(std::move(term));
  };
  for (const auto& run : runs_of(question)) {
    if (terms.size() >= max_terms) break;
    if (run.size() < 3) continue;
    if (is_ascii_run(run)) {
      add(utf8_of(run));  // a whole word matches wherever its trigrams do, in order
      continue;
    }
    for (std::size_t i = 0; i + 3 <= run.size() && terms.size() < max_terms; ++i) add(utf8_of(run.substr(i, 3)));
  }
  std::string query;
  for (const auto& term : terms) {
    if (!query.empty()) query += " OR ";
    query += '"';
    // Doubling a quote is how FTS5 escapes it inside a quoted string.
    for (const char c : term) query += c == '"' ? std::string("\"\"") : std::string(1, c);
    query += '"';
  }
  return query;
}

// Merges the given fields into the stored body, or into an empty object when the base is new or
// its stored body is not an object. The merge is at the top level only: a nested object in fields
// replaces the old one whole. The lock is held from the read to the write, so another caller using
// it cannot change the body in between.
Status KnowledgeStore::save_base(Owner owner, const std::string& id, const std::string& fields_json) {
  auto fields = Json::parse(fields_json, nullptr, false);
  if (!fields.is_object()) return Error{ErrorKind::MalformedJson, "the base is not a JSON object"};
  auto lock = db_.lock();
  // A user may not take the id of a built-in base. The service skips this test because those bases
  // are its own.
  if (owner) {
    auto builtin = db_.prepare("SELECT 1 FROM knowledge_bases WHERE user_id IS NULL AND id = ?1");
    if (!builtin) return builtin.error();
    builtin.value().bind(1, id);
    auto found = builtin.value().step();
    if (!found) return found.error();
    if (found.value()) return Error{ErrorKind::Forbidden, "built-in knowledge bases cannot be changed"};
  }
  auto existing = db_.prepare("SELECT body FROM knowledge_bases WHERE user_id IS ?1 AND id = ?2");
  if (!existing) return existing.error();
  bind_owner(existing.value(), 1, owner);
  existing.value().bind(2, id);
  auto has = existing.value().step();
  if (!has) return has.error();
  Json body = Json::object();
  if (has.value()) {
    body = Json::parse(existing.value().text(0), nullptr, false);
    if (!body.is_object()) body = Json::object();
  }
  for (auto& [key, value] : fields.items()) body[key] = value;
  // Written after the merge, so values for "id" and "builtin" sent by the caller cannot override
  // the real ones.
  body["id"] = id;
  body["builtin"] = !owner.has_value();
  if (!body.contains("name") || !body["name"].is_string()) body["name"] = "";
  auto upsert = db_.prepare(
      "INSERT INTO knowledge_bases (user_id, id, body) VALUES (?1, ?2, ?3) "
      "ON CONFLICT DO UPDATE SET body = excluded.body");
  if (!upsert) return upsert.error();
  bind_owner(upsert.value(), 1, owner);
  upsert.value().bind(2, id).bind(3, dump(body));
  return upsert.value().run();
}

Result<std::vector<std::string>> KnowledgeStore::bases(std::int64_t user) {
  auto lock = db_.lock();
  // "user_id IS NULL" sorts as 0 for the user's own rows and 1 for built-in ones, which puts their
  // own first.
  auto query = db_.prepare(
      "SELECT body FROM knowledge_bases WHERE user_id = ?1 OR user_id IS NULL "
      "ORDER BY user_id IS NULL, seq");
  if (!query) return query.error();
  query.value().bind(1, user);
  std::vector<std::string> out;
  for (;;) {
    auto row = query.value().step();
    if (!row) return row.error();
    if (!row.value()) return out;
    out.push_back(query.value().text(0));
  }
}

// When a user's base and a built-in one share an id, the ordering makes the user's own win. With
// no user, the "=" comparison matches nothing and only built-in bases remain.
Result<BaseRef> KnowledgeStore::readable_base(Owner user, const std::string& id) {
  auto lock = db_.lock();
  auto query = db_.prepare(
      "SELECT seq, id, body, user_id FROM knowledge_bases WHERE id = ?1 AND (user_id IS NULL OR user_id = ?2) "
      "ORDER BY user_id IS NULL LIMIT 1");
  if (!query) return query.error();
  query.value().bind(1, id);
  bind_owner(query.value(), 2, user);
  return base_row(query.value());
}

// Uses the readable lookup, then refuses a built-in base to a user but not to the service. Another
// user's base is reported as NotFound, so its existence is not revealed.
Result<BaseRef> KnowledgeStore::own_base(Owner user, const std::string& id) {
  auto base = readable_base(user, id);
  if (base && base.value().builtin && user) {
    return Error{ErrorKind::Forbidden, "built-in knowledge bases cannot be changed"};
  }
  return base;
}

Result<std::vector<std::string>> KnowledgeStore::delete_base(std::int64_t user, const std::string& id) {
  auto base = own_base(user, id);
  if (!base) return base.error();
  // own_base takes and releases the lock itself, so it is called before the lock is taken here.
  auto lock = db_.lock();
  std::vector<std::string> paths;
  // The paths are collected before the delete, while the base's documents can still be found
  // through its seq. DISTINCT lists a file shared by several documents once. Documents in other
  // bases may name the same path, which path_in_use can tell.
  auto names = db_.prepare("SELECT DISTINCT path FROM knowledge_documents WHERE base_seq = ?1");
  if (!names) return names.error();
  names.value().bind(1, base.value().seq);
  for (;;) {
    auto row = names.value().step();
    if (!row) return row.error();
    if (!row.value()) break;
    paths.push_back(names.value().text(0));
  }
  auto removed = in_transaction(db_, [&]() -> Status {
    auto remove = db_.prepare("DELETE FROM knowledge_bases WHERE seq = ?1");
    if (!remove) return remove.error();
    remove.value().bind(1, base.value().seq);
    return remove.value().run();
  });
  if (!removed) return removed.error();
  return paths;
}

// Ownership is not checked here, so base must come from a lookup that did so, such as own_base.
// Saving an existing id updates its row in place: seq, user_id and fingerprint are kept, while
// path, body and status are replaced and an old error is cleared.
Status KnowledgeStore::save_document(const BaseRef& base, Owner owner, const std::string& id, const std::string& path,
                                     const std::string& body, const std::string& status) {
  auto lock = db_.lock();
  auto upsert = db_.prepare(
      "INSERT INTO knowledge_documents (base_seq, user_id, id, path, body, status) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
      "ON CONFLICT (base_seq, id) DO UPDATE SET path = excluded.path, body = excluded.body, status = excluded.status, "
      "error = NULL");
  if (!upsert) return upsert.error();
  upsert.value().bind(1, base.seq);
  bind_owner(upsert.value(), 2, owner);
  upsert.value().bind(3, id).bind(4, path).bind(5, body).bind(6, status);
  return upsert.value().run();
}

Result<std::vector<std::string>> KnowledgeStore::documents(const BaseRef& base) {
  auto lock = db_.lock();
  auto query = db_.prepare("SELECT body, status, error FROM knowledge_documents WHERE base_seq = ?1 ORDER BY seq");
  if (!query) return query.error();
  query.value().bind(1, base.seq);
  std::vector<std::string> out;
  for (;;) {
    auto row = query.value().step();
    if (!row) return row.error();
    if (!row.value()) return out;
    auto body = Json::parse(query.value().text(0), nullptr, false);
    // A row whose body is not a JSON object is left out of the list instead of failing the whole
    // call.
    if (!body.is_object()) continue;
    // The columns are the current truth, so they overwrite any status or error saved inside the
    // body, and a stale error is removed.
    body["status"] = query.value().text(1);
    if (!query.value().is_null(2)) body["error"] = query.value().text(2);
    else body.erase("error");
    out.push_back(dump(body));
  }
}

Result<DocumentRef> KnowledgeStore::document(const BaseRef& base, const std::string& id) {
  auto lock = db_.lock();
  auto query = db_.prepare(std::string("SELECT ") + kDocumentColumns +
                           " FROM knowledge_documents WHERE base_seq = ?1 AND id = ?2");
  if (!query) return query.error();
  query.value().bind(1, base.seq).bind(2, id);
  return document_row(query.value());
}

// A document id is unique only within its base, so several rows can match. The user's own come
// before built-in ones, and among those the latest seq wins.
Result<DocumentRef> KnowledgeStore::readable_document(Owner user, const std::string& id) {
  auto lock = db_.lock();
  auto query = db_.prepare(std::string("SELECT ") + kDocumentColumns +
                           " FROM knowledge_documents WHERE id = ?1 AND (user_id = ?2 OR user_id IS NULL) "
                           "ORDER BY user_id IS NULL, seq DESC LIMIT 1");
  if (!query) return query.error();
  query.value().bind(1, id);
  bind_owner(query.value(), 2, user);
  return document_row(query.value());
}

Result<bool> KnowledgeStore::delete_document(const BaseRef& base, const std::string& id) {
  auto lock = db_.lock();
  Result<bool> removed = false;
  auto status = in_transaction(db_, [&]() -> Status {
    auto remove = db_.prepare("DELETE FROM knowledge_documents WHERE base_seq = ?1 AND id = ?2");
    if (!remove) return remove.error();
    remove.value().bind(1, base.seq).bind(2, id);
    if (auto ran = remove.value().run(); !ran) return ran;
    // Read directly after the delete, before another statement can change the count; zero means
    // that no such document existed.
    removed = db_.changes() > 0;
    return done();
  });
  if (!status) return status.error();
  return removed;
}

// Looks across the owner's bases and excludes no document, so a document being removed must be
// deleted before this is asked, or its own row still counts.
Result<bool> KnowledgeStore::path_in_use(Owner owner, const std::string& path) {
  auto lock = db_.lock();
  auto query = db_.prepare("SELECT 1 FROM knowledge_documents WHERE user_id IS ?1 AND path = ?2 LIMIT 1");
  if (!query) return query.error();
  bind_owner(query.value(), 1, owner);
  query.value().bind(2, path);
  return query.value().step();
}

// An empty error is stored as NULL, so moving to a new status also clears the message of an
// earlier failure.
Status KnowledgeStore::set_status(std::int64_t document_seq, const std::string& status, const std::string& error) {
  auto lock = db_.lock();
  auto update = db_.prepare("UPDATE knowledge_documents SET status = ?2, error = ?3 WHERE seq = ?1");
  if (!update) return update.error();
  update.value().bind(1, document_seq).bind(2, status);
  if (error.empty()) update.value().bind_null(3);
  else update.value().bind(3, error);
  return update.value().run();
}

// Clearing, inserting and storing the fingerprint share one transaction, so the fingerprint is not
// saved without the segments it belongs to. The database lock is held throughout, also while
// progress runs, so a slow callback delays other users of the database.
Status KnowledgeStore::replace_segments(const DocumentRef& document, const std::vector<Segment>& segments,
                                        const std::string& fingerprint, const std::function<void(int)>& progress) {
  auto lock = db_.lock();
  int reported = -1;
  return in_transaction(db_, [&]() -> Status {
    auto clear = db_.prepare("DELETE FROM knowledge_segments WHERE document_seq = ?1");
    if (!clear) return clear.error();
    clear.value().bind(1, document.seq);
    if (auto ran = clear.value().run(); !ran) return ran;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      auto insert = db_.prepare(
          "INSERT INTO knowledge_segments (document_seq, base_seq, position, word_count, content) "
          "VALUES (?1, ?2, ?3, ?4, ?5)");
      if (!insert) return insert.error();
      const auto& segment = segments[i];
      insert.value().bind(1, document.seq).bind(2, document.base_seq).bind(3, std::int64_t{segment.position});
      insert.value().bind(4, std::int64_t{segment.word_count}).bind(5, segment.content);
      if (auto ran = insert.value().run(); !ran) return ran;
      // Integer division makes neighbouring segments share a percentage, and repeats are not
      // reported: with 200 segments the first gives 0, the second and third both 1, and the last
      // 100. Starting reported at -1 lets the 0 through. An empty list skips the loop, so there is
      // no division by zero.
      const int percent = static_cast<int>((i + 1) * 100 / segments.size());
      if (percent != reported) progress(reported = percent);
    }
    auto mark = db_.prepare("UPDATE knowledge_documents SET fingerprint = ?2 WHERE seq = ?1");
    if (!mark) return mark.error();
    mark.value().bind(1, document.seq).bind(2, fingerprint);
    return mark.value().run();
  });
}

Result<std::vector<Segment>> KnowledgeStore::segments(std::int64_t document_seq) {
  auto lock = db_.lock();
  auto query = db_.prepare(
      "SELECT position, word_count, content FROM knowledge_segments WHERE document_seq = ?1 ORDER BY position");
  if (!query) return query.error();
  query.value().bind(1, document_seq);
  std::vector<Segment> out;
  for (;;) {
    auto row = query.value().step();
    if (!row) return row.error();
    if (!row.value()) return out;
    // Segment is filled as position, content, word count, while the query returns the content
    // last; hence column 2 is read before column 1.
    out.push_back(Segment{static_cast<int>(query.value().integer(0)), query.value().text(2),
                          static_cast<int>(query.value().integer(1))});
  }
}

namespace {

struct Candidate {
  SearchHit hit;
  // Holds the segment's row id while collect runs, so that duplicates can be recognised; search
  // then overwrites it with the candidate's index.
  std::size_t order = 0;  // bm25 rank among the trigram matches, then scan order
  int score = 0;
};

std::string ascii_lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// Appends the rows of a query selecting segment id, document body, position and content. It is
// called twice on the same list, and a segment already found through the index is skipped when the
// scan finds it again.
Status collect(Statement& query, std::vector<Candidate>& out) {
  for (;;) {
    auto row = query.step();
    if (!row) return row.error();
    if (!row.value()) return done();
    const auto id = query.integer(0);
    if (std::any_of(out.begin(), out.end(), [&](const Candidate& c) { return c.order == static_cast<std::size_t>(id); })) {
      continue;
    }
    Candidate candidate;
    candidate.order = static_cast<std::size_t>(id);
    auto body = Json::parse(query.text(1), nullptr, false);
    if (body.is_object() && body.contains("name") && body["name"].is_string()) candidate.hit.document_name = body["name"];
    candidate.hit.position = static_cast<int>(query.integer(2));
    candidate.hit.content = query.text(3);
    out.push_back(std::move(candidate));
  }
}

}  // namespace

// Breaks the question into distinct weighted terms, in order of appearance. "AI 数据库" gives "ai"
// (1), "数据" (1), "数据库" (2) and "据库" (1). Single characters yield nothing. A run mixing ASCII and
// Chinese is cut into windows as a whole, so "pdf文件" also yields "df文".
std::vector<SearchTerm> search_terms(const std::string& question) {
  std::vector<SearchTerm> terms;
  std::unordered_set<std::string> seen;
  auto add = [&](std::string text, int weight) {
    if (terms.size() < limits::kSearchTerms && seen.insert(text).second) terms.push_back({std::move(text), weight});
  };
  for (const auto& run : runs_of(question)) {
    if (terms.size() >= limits::kSearchTerms) break;
    if (is_ascii_run(run)) {
      if (run.size() >= 2) add(utf8_of(run), run.size() >= 3 ? 2 : 1);
      continue;
    }
    // Chinese has no spaces between words: every two- and three-character window is a term.
    for (std::size_t i = 0; i + 2 <= run.size() && terms.size() < limits::kSearchTerms; ++i) {
      add(utf8_of(run.substr(i, 2)), 1);
      if (i + 3 <= run.size()) add(utf8_of(run.substr(i, 3)), 2);
    }
  }
  return terms;
}

// Gathers candidates in two stages, then scores them by the question's terms. A question without a
// term of at least two characters returns an empty list, not an error.
Result<std::vector<SearchHit>> KnowledgeStore::search(std::int64_t base_seq, const std::string& question, int limit) {
  constexpr int kCandidates = 50;
  constexpr std::size_t kScanTerms = 16;
  // Terms are found before the one database lock is taken: a long question costs only its asker.
  const auto terms = search_terms(question);
  if (terms.empty()) return std::vector<SearchHit>{};
  const auto match = trigram_query(question);
  std::vector<Candidate> candidates;
  auto lock = db_.lock();
  // Candidates: the best trigram matches from the index ...
  if (!match.empty()) {
    // bm25 gives better matches smaller values, so ascending order puts the best first and the
    // limit cuts the weakest.
    auto query = db_.prepare(
        "SELECT s.id, d.body, s.position, s.content FROM knowledge_fts "
        "JOIN knowledge_segments s ON s.id = knowledge_fts.rowid JOIN knowledge_documents d ON d.seq = s.document_seq "
        "WHERE knowledge_fts MATCH ?1 AND s.base_seq = ?2 ORDER BY bm25(knowledge_fts) LIMIT ?3");
    if (!query) return query.error();
    query.value().bind(1, match).bind(2, base_seq).bind(3, std::int64_t{kCandidates});
    if (auto found = collect(query.value(), candidates); !found) return found.error();
  }
  // ... and, when they are few, segments holding one of the two-character terms, which the
  // trigram index cannot look up (a scan of this base only).
  if (candidates.size() < static_cast<std::size_t>(limit)) {
    std::vector<std::string> short_terms;
    for (const auto& term : terms) {
      // Weight 1 marks exactly the two-character terms, ASCII words such as "ai" included. Their
      // number is capped because each adds a substring test for every row scanned.
      if (term.weight == 1 && short_terms.size() < kScanTerms) short_terms.push_back(term.text);
    }
    if (!short_terms.empty()) {
      std::string sql =
          "SELECT s.id, d.body, s.position, s.content FROM knowledge_segments s "
          "JOIN knowledge_documents d ON d.seq = s.document_seq WHERE s.base_seq = ?1 AND (";
      for (std::size_t i = 0; i < short_terms.size(); ++i) {
        // Parameters 1 and 2 are the base and the row limit, so term i takes number i + 3: two
        // terms give ?3 and ?4. The question's text is bound and does not enter the SQL string.
        sql += (i ? " OR " : "") + std::string("instr(s.content, ?") + std::to_string(i + 3) + ") > 0";
      }
      sql += ") LIMIT ?2";
      auto query = db_.prepare(sql);
      if (!query) return query.error();
      query.value().bind(1, base_seq).bind(2, std::int64_t{kCandidates * 4});
      for (std::size_t i = 0; i < short_terms.size(); ++i) query.value().bind(static_cast<int>(i + 3), short_terms[i]);
      if (auto found = collect(query.value(), candidates); !found) return found.error();
    }
  }
  // Scoring works on copied rows, so other callers need not wait for the substring searches below.
  lock.unlock();
  // Ranked by the weight of the question's terms each one holds; index order breaks ties.
  std::vector<std::string> lowered;
  for (const auto& term : terms) lowered.push_back(ascii_lower(term.text));
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    auto& candidate = candidates[i];
    candidate.order = i;
    const auto content = ascii_lower(candidate.hit.content);
    for (std::size_t t = 0; t < terms.size(); ++t) {
      // A term counts once however often it occurs. For "数据库", a segment holding the full word
      // scores 1 + 2 + 1 = 4, and one holding only "数据" scores 1.
      if (content.find(lowered[t]) != std::string::npos) candidate.score += terms[t].weight;
    }
  }
  // The stable sort keeps equal scores in the order they were collected, index matches before
  // scanned ones.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  std::vector<SearchHit> hits;
  for (auto& candidate : candidates) {
    // Scores are in descending order, so the first zero means that the rest are zero too.
    if (candidate.score == 0 || hits.size() == static_cast<std::size_t>(limit)) break;
    hits.push_back(std::move(candidate.hit));
  }
  return hits;
}

}  // namespace quorvel::services
