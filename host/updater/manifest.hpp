// The release manifest at <object store>/releases/latest.json.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "version.hpp"

namespace quorvel::updater {

inline constexpr std::string_view kInvalidManifest = "Could not fetch a valid release JSON from the remote";
inline constexpr std::string_view kUrlRequired = "Unable to check update, `url` is required.";

struct Release {
  Version version;
  std::string version_text;  // as the manifest wrote it
  std::string notes;
  std::string pub_date;
  std::string url;
  std::string signature;
  bool with_elevated_task = false;
};

struct ManifestResult {
  std::optional<Release> release;
  std::string error;
};

// Reads the manifest for `target` ("windows-x86_64", "linux-x86_64", ...): its entry in
// `platforms`, or the top-level `url`/`signature` valid for every target.
ManifestResult parse_manifest(std::string_view json_text, std::string_view target);

// Replaces "{{current_version}}", "{{target}}" and "{{arch}}" in an endpoint address.
std::string expand_endpoint(std::string_view endpoint, std::string_view current_version, std::string_view target,
                            std::string_view arch);

}  // namespace quorvel::updater
