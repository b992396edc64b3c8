// Semantic versions as the release manifest carries them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::updater {

struct Version {
  unsigned long major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // dot-separated pre-release identifiers
};

// "1.2.3", "v1.2.3", "1.2.3-beta.2+build.5"; nullopt for anything else.
std::optional<Version> parse_version(std::string_view text);

// Precedence by the semantic-versioning rules (build metadata ignored): <0, 0 or >0.
int compare_versions(const Version& a, const Version& b);

}  // namespace quorvel::updater
