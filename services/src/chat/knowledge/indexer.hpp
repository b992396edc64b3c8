// Indexing one document: extract its text, split it into segments and put them into the
// search index, reporting progress as named steps ("loading" while the text is extracted,
// "embedding" while segments go into the index) and keeping the document's status.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "chat/knowledge/extract.hpp"
#include "chat/knowledge/knowledge_store.hpp"

namespace quorvel::services {

// An event of the index stream: `name` "loading" or "embedding" with a percentage.
using IndexProgress = std::function<void(const std::string& name, int percent)>;

// Indexes `document` from `file`; on failure the document's status becomes "failed" with the
// reason, and the Error carries the same reason. `fingerprint` identifies the file's content.
Status index_document(KnowledgeStore& store, const DocumentRef& document, const std::filesystem::path& file,
                      const std::string& fingerprint, ExtractOptions options, const IndexProgress& progress);

// A short fingerprint of a file's size and content (BLAKE2b); empty when it cannot be read.
std::string file_fingerprint(const std::filesystem::path& file);

}  // namespace quorvel::services
