// Knowledge bases, their documents and segments, per user. Every call takes the caller's id
// (or nullopt for the service itself, which owns the built-in bases): a user reaches only
// their own bases and the built-in ones, reads built-in ones only, and an id chosen by one
// user never selects another user's row.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chat/knowledge/segmenter.hpp"
#include "storage/sqlite.hpp"

namespace quorvel::services {

using Owner = std::optional<std::int64_t>;  // nullopt: the built-in bases

struct BaseRef {
  std::int64_t seq = 0;
  std::string id;
  std::string name;
  bool builtin = false;
};

struct DocumentRef {
  std::int64_t seq = 0;
  std::int64_t base_seq = 0;
  std::string id;
  std::string name;
  std::string path;
  std::string status;
  std::string fingerprint;
};

struct SearchHit {
  std::string document_name;
  int position = 0;
  std::string content;
};

class KnowledgeStore {
public:
  explicit KnowledgeStore(Database& db) : db_(db) {}

  // Creates the base or merges `fields` into it (a rename sends only id and name). Forbidden
  // for a built-in base's id.
  Status save_base(Owner owner, const std::string& id, const std::string& fields_json);

  // The owner's bases in the order they were made, then the built-in ones; JSON bodies.
  Result<std::vector<std::string>> bases(std::int64_t user);

  // A base the user may read: their own or a built-in one (NotFound otherwise).
  Result<BaseRef> readable_base(Owner user, const std::string& id);
  // A base the user may change: their own only (Forbidden for built-in, NotFound otherwise).
  Result<BaseRef> own_base(Owner user, const std::string& id);

  // Deletes the base with its documents and segments; returns the paths its documents named.
  Result<std::vector<std::string>> delete_base(std::int64_t user, const std::string& id);

  // Inserts or replaces a document of a base the caller owns; its status starts as `status`.
  Status save_document(const BaseRef& base, Owner owner, const std::string& id, const std::string& path,
                       const std::string& body, const std::string& status);
  // The documents of a base, oldest first, with their current status (and error) in the body.
  Result<std::vector<std::string>> documents(const BaseRef& base);
  Result<DocumentRef> document(const BaseRef& base, const std::string& id);
  // A document the user may read, by id alone (their own bases, then the built-in ones).
  Result<DocumentRef> readable_document(Owner user, const std::string& id);
  // Deletes the document and its segments; false when there was none.
  Result<bool> delete_document(const BaseRef& base, const std::string& id);
  // True while another document of this owner still names `path`.
  Result<bool> path_in_use(Owner owner, const std::string& path);

  Status set_status(std::int64_t document_seq, const std::string& status, const std::string& error = {});
  // Replaces the document's segments in one transaction; `progress` gets 0..100 as they go in.
  Status replace_segments(const DocumentRef& document, const std::vector<Segment>& segments,
                          const std::string& fingerprint, const std::function<void(int)>& progress);
  // Segments of a document in order, as JSON objects {position, wordCount, content}.
  Result<std::vector<Segment>> segments(std::int64_t document_seq);

  // The best segments of a base for a question: candidates from the trigram index (and, when
  // those are few, a scan for the two-character terms), ranked by the terms they hold.
  Result<std::vector<SearchHit>> search(std::int64_t base_seq, const std::string& question, int limit);

private:
  Database& db_;
};

// The terms a question is ranked by: words of two or more letters, and every two- and
// three-character window of Chinese text; longer terms weigh 2, two-character ones 1.
struct SearchTerm {
  std::string text;
  int weight = 1;
};
std::vector<SearchTerm> search_terms(const std::string& question);

// The FTS5 query for a question: every three-character window of each run of letters (the
// trigram tokenizer's unit), quoted, joined with OR. Empty when the question has no run of
// three characters.
std::string trigram_query(const std::string& question, std::size_t max_terms = 64);

}  // namespace quorvel::services
