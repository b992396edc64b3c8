/*
 * Turns the release JSON into a Release for one target, and fills the placeholders in the endpoint
 * address. Parsing reads the version and notes from the top level, then picks the object that
 * supplies the download address and signature. Problems are returned as text in ManifestResult,
 * with no release set.
 */
#include "manifest.hpp"

#include <nlohmann/json.hpp>

namespace quorvel::updater {
namespace {

using nlohmann::json;

// A missing field and one of the wrong type both give an empty string, so a numeric "url" is
// reported like an absent one.
std::string text_field(const json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

ManifestResult invalid() { return {std::nullopt, std::string(kInvalidManifest)}; }

}  // namespace

ManifestResult parse_manifest(std::string_view json_text, std::string_view target) {
  // With exceptions off, malformed text yields a discarded value, which is not an object; the next
  // check thus covers both bad JSON and a top-level array.
  const json root = json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (!root.is_object()) return invalid();
  const auto version_it = root.find("version");
  if (version_it == root.end() || !version_it->is_string()) return invalid();
  Release release;
  release.version_text = version_it->get<std::string>();
  const auto version = parse_version(release.version_text);
  if (!version) return invalid();
  release.version = *version;
  release.notes = text_field(root, "notes");
  release.pub_date = text_field(root, "pub_date");

  // Once "platforms" is present, even empty, the top-level address no longer serves as a fallback.
  const json* entry = &root;
  if (const auto platforms = root.find("platforms"); platforms != root.end()) {
    if (!platforms->is_object()) return invalid();
    const auto it = platforms->find(std::string(target));
    if (it == platforms->end()) {
      return {std::nullopt, "the platform `" + std::string(target) + "` was not found on the response `platforms` object"};
    }
    if (!it->is_object()) return invalid();
    entry = &*it;
  }
  release.url = text_field(*entry, "url");
  if (release.url.empty()) return {std::nullopt, std::string(kUrlRequired)};
  release.signature = text_field(*entry, "signature");
  if (const auto elevated = entry->find("with_elevated_task"); elevated != entry->end() && elevated->is_boolean()) {
    release.with_elevated_task = elevated->get<bool>();
  }
  return {std::move(release), {}};
}

std::string expand_endpoint(std::string_view endpoint, std::string_view current_version, std::string_view target,
                            std::string_view arch) {
  std::string out(endpoint);
  const std::pair<std::string_view, std::string_view> replacements[] = {
      {"{{current_version}}", current_version}, {"{{target}}", target}, {"{{arch}}", arch}};
  // The search resumes after the inserted value, so a value holding its own placeholder cannot
  // loop forever. In "/{{target}}/{{arch}}", "linux-x86_64" goes in at 1 and the search continues
  // at 13.
  for (const auto& [placeholder, value] : replacements) {
    for (std::size_t at = out.find(placeholder); at != std::string::npos;
         at = out.find(placeholder, at + value.size())) {
      out.replace(at, placeholder.size(), value);
    }
  }
  return out;
}

}  // namespace quorvel::updater
