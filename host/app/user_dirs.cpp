/*
 * Builds the per-user paths by appending the application identifier to a root from the
 * environment. It only composes paths; no folder is created here.
 */
#include "user_dirs.hpp"

#include <cstdlib>

#include "identity.hpp"

namespace quorvel::app {
namespace {

std::filesystem::path base(const char* variable, const char* fallback_under_home) {
  if (const char* value = std::getenv(variable); value && *value == '/') return value;
  const char* home = std::getenv("HOME");
  // With HOME unset or empty, the config root becomes /tmp/.config.
  std::filesystem::path root = home && *home ? home : "/tmp";
  return root / fallback_under_home;
}

}  // namespace

UserDirs user_dirs() {
  const std::filesystem::path id{std::string(kIdentifier)};
  return {base("XDG_CONFIG_HOME", ".config") / id, base("XDG_DATA_HOME", ".local/share") / id,
          base("XDG_CACHE_HOME", ".cache") / id};
}

}  // namespace quorvel::app
