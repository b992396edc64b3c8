/*
 * Brings the stored built-in bases into line with a seed directory. For each folder it saves the
 * base, then compares each file's fingerprint and status with the stored document and indexes
 * those that differ, and at last deletes documents whose file has gone. Ids are derived from
 * folder and file names, which is how a later run finds the same documents again. The first error
 * in saving, reading or indexing ends the run.
 */
#include "chat/knowledge/builtin_bases.hpp"

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "chat/knowledge/indexer.hpp"
#include "chat/knowledge/knowledge_store.hpp"

namespace quorvel::services {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// A stable 21-character id for a built-in document, from its base and file name.
std::string document_id(const std::string& base_id, const std::string& file_name) {
  // Only names go into the key, so new content keeps the id, while a renamed file becomes a new
  // document and the old one is removed.
  const auto key = base_id + "/" + file_name;
  // 16 bytes give 32 hex digits, of which 20 are kept; with the leading "b" that makes 21
  // characters. The hex buffer needs one more byte for the closing zero.
  unsigned char hash[16];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(key.data()), key.size(), nullptr, 0);
  char hex[sizeof hash * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
  return std::string("b") + std::string(hex, 20);
}

// A missing file reads as empty text, which fails to parse and ends in the same error as a wrong
// shape.
Result<std::string> base_name(const fs::path& folder) {
  std::ifstream in(folder / "base.json", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto parsed = Json::parse(text, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("name") || !parsed["name"].is_string()) {
    return Error{ErrorKind::InvalidValue, (folder / "base.json").string() + " must hold {\"name\": text}"};
  }
  return parsed["name"].get<std::string>();
}

}  // namespace

Result<int> seed_builtin_bases(Database& db, const fs::path& seed_dir, const ExtractOptions& options) {
  std::error_code ec;
  // A missing seed directory is no error: there is simply nothing to index.
  if (!fs::is_directory(seed_dir, ec)) return 0;
  KnowledgeStore store(db);
  int indexed = 0;
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(seed_dir, ec)) {
    if (entry.is_directory()) folders.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes each run, and the first error it meets,
  // repeatable.
  std::sort(folders.begin(), folders.end());
  for (const auto& folder : folders) {
    const auto base_id = folder.filename().string();
    auto name = base_name(folder);
    if (!name) return name.error();
    // No user id is given, as these bases belong to no single user. Saving happens on each run, so
    // a changed name is passed on even when no document changed.
    if (auto saved = store.save_base(std::nullopt, base_id, Json{{"name", name.value()}}.dump()); !saved) {
      return saved.error();
    }
    auto base = store.readable_base(std::nullopt, base_id);
    if (!base) return base.error();
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      if (entry.is_regular_file() && entry.path().filename() != "base.json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> kept;
    for (const auto& file : files) {
      const auto file_name = file.filename().string();
      const auto id = document_id(base_id, file_name);
      // Noted before the skip below, because unchanged files must also survive the clean-up at the
      // end.
      kept.push_back(id);
      const auto fingerprint = file_fingerprint(file);
      auto existing = store.document(base.value(), id);
      // The status counts as well as the fingerprint: a document left at "uploaded" by a run that
      // broke off is indexed again although its file is the same.
      if (existing && existing.value().fingerprint == fingerprint && existing.value().status == "indexed") continue;
      const auto path = "builtin/" + base_id + "/" + file_name;
      const Json body{{"id", id},
                      {"name", file_name},
                      {"type", document_type_of(file_name)},
                      {"path", path},
                      {"baseId", base_id},
                      {"size", fs::file_size(file, ec)},
                      {"status", "uploaded"},
                      {"updateAt", "2026-12-01T00:00:00.000Z"}};
      if (auto saved = store.save_document(base.value(), std::nullopt, id, path, body.dump(), "uploaded"); !saved) {
        return saved.error();
      }
      // Read back because index_document takes the store's own record, not the JSON body just
      // written.
      auto document = store.document(base.value(), id);
      if (!document) return document.error();
      auto done = index_document(store, document.value(), file, fingerprint, options, [](const std::string&, int) {});
      // The file name is put in front so that the message tells which seed file stopped the run;
      // the kind of error is kept.
      if (!done) return Error{done.error().kind, file.string() + ": " + error_text(done.error())};
      ++indexed;
    }
    // Documents whose file has gone from the seed folder.
    auto listed = store.documents(base.value());
    if (!listed) return listed.error();
    for (const auto& row : listed.value()) {
      const auto id = Json::parse(row, nullptr, false).value("id", std::string());
      if (std::find(kept.begin(), kept.end(), id) == kept.end()) (void)store.delete_document(base.value(), id);
    }
  }
  return indexed;
}

}  // namespace quorvel::services
