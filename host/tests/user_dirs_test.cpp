/*
 * Checks how the config, data and cache folders follow from HOME and the XDG variables. The tests
 * change the real process environment and then call user_dirs(), which must read it afresh on each
 * call, or the second test would see the values of the first.
 */
#include "user_dirs.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::app {
namespace {

// Sets variables for one test and puts the old values back afterwards.
class ScopedEnv {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // An unset variable is kept as nullopt, apart from an empty one. The old value is copied
    // because a later setenv may overwrite the memory getenv points to.
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // Goes backwards, so that a variable set twice ends with its oldest value.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(user_dirs_test, follow_xdg_and_are_named_after_the_identifier) {
  ScopedEnv env;
  env.set("HOME", "/home/ann");
  env.set("XDG_CONFIG_HOME", "/cfg");
  env.set("XDG_DATA_HOME", "/data");
  env.set("XDG_CACHE_HOME", "/cache");
  const UserDirs dirs = user_dirs();
  EXPECT_EQ(dirs.config, "/cfg/com.mirvane.assistant");
  EXPECT_EQ(dirs.data, "/data/com.mirvane.assistant");
  EXPECT_EQ(dirs.cache, "/cache/com.mirvane.assistant");
}

TEST(user_dirs_test, unset_empty_or_relative_xdg_values_fall_back_to_home) {
  ScopedEnv env;
  env.set("HOME", "/home/ann");
  env.set("XDG_CONFIG_HOME", nullptr);
  env.set("XDG_DATA_HOME", "");
  env.set("XDG_CACHE_HOME", "relative/cache");
  const UserDirs dirs = user_dirs();
  EXPECT_EQ(dirs.config, "/home/ann/.config/com.mirvane.assistant");
  EXPECT_EQ(dirs.data, "/home/ann/.local/share/com.mirvane.assistant");
  EXPECT_EQ(dirs.cache, "/home/ann/.cache/com.mirvane.assistant");
}

}  // namespace
}  // namespace quorvel::app
