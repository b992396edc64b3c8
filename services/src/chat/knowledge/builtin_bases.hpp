// The knowledge bases offered to everyone, made from the folders of the seed directory: each
// folder is a base (its name is the base's id, "base.json" holds {"name"}), each other file in
// it a document. At start every document whose content changed is indexed again, and documents
// whose file is gone are removed.
#pragma once

#include <filesystem>

#include "chat/knowledge/extract.hpp"
#include "storage/sqlite.hpp"

namespace quorvel::services {

// Returns the number of documents indexed now; a document that cannot be read fails the start.
Result<int> seed_builtin_bases(Database& db, const std::filesystem::path& seed_dir, const ExtractOptions& options);

}  // namespace quorvel::services
