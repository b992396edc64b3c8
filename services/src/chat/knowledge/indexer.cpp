/*
 * Takes one document from file to searchable segments and fingerprints file content.
 * index_document extracts, splits and stores in that order, and the first step that fails ends the
 * run with the document marked "failed".
 */
#include "chat/knowledge/indexer.hpp"

#include <sodium.h>

#include <fstream>

#include "chat/knowledge/segmenter.hpp"

namespace quorvel::services {

Status index_document(KnowledgeStore& store, const DocumentRef& document, const std::filesystem::path& file,
                      const std::string& fingerprint, ExtractOptions options, const IndexProgress& progress) {
  // The original error is returned even if writing the "failed" status does not succeed.
  auto fail = [&](const Error& error) -> Status {
    (void)store.set_status(document.seq, "failed", error.detail.empty() ? error_text(error) : error.detail);
    return error;
  };
  if (auto started = store.set_status(document.seq, "loading:0"); !started) return fail(started.error());
  progress("loading", 0);
  // options is a by-value copy, so the caller's own progress callback is left as it was.
  options.progress = [&](int percent) { progress("loading", percent); };
  auto text = extract_text(file, document_type_of(document.name.empty() ? document.path : document.name), options);
  if (!text) return fail(text.error());
  const auto segments = split_into_segments(text.value());
  if (segments.empty()) return fail(Error{ErrorKind::InvalidValue, "the document is empty"});
  progress("embedding", 0);
  auto stored = store.replace_segments(document, segments, fingerprint, [&](int percent) { progress("embedding", percent); });
  if (!stored) return fail(stored.error());
  // Set only after the segments are committed, so "indexed" implies that they are stored.
  return store.set_status(document.seq, "indexed");
}

std::string file_fingerprint(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, 16);
  char buffer[1 << 16];
  // The last, short read sets the fail state but still delivers bytes, which gcount() reveals;
  // without that test the file's tail would be left out of the hash.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer), static_cast<std::size_t>(in.gcount()));
  }
  unsigned char hash[16];
  crypto_generichash_final(&state, hash, sizeof hash);
  char hex[sizeof hash * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
  return hex;
}

}  // namespace quorvel::services
