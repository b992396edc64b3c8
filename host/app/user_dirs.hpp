// Per-user folders named after the application identifier (XDG on Linux).
#pragma once

#include <filesystem>

namespace quorvel::app {

struct UserDirs {
  std::filesystem::path config;  // holds ".window-state"
  std::filesystem::path data;    // the webview's local storage and databases
  std::filesystem::path cache;   // the webview's cache
};

// From XDG_CONFIG_HOME / XDG_DATA_HOME / XDG_CACHE_HOME, else the defaults under HOME.
// Relative XDG values are ignored, as the XDG rules say.
UserDirs user_dirs();

}  // namespace quorvel::app
