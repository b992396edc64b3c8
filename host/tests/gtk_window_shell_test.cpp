// The GTK backend itself, under Xvfb: what may still reach it once its window has closed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/window_shell.hpp"

namespace quorvel::platform {
namespace {

namespace fs = std::filesystem;

TEST(gtk_window_shell_test, scripts_and_answers_after_the_window_closed_reach_nothing) {
  const fs::path dir = fs::temp_directory_path() / ("quorvel-gtk-shell-" + std::to_string(::getpid()));
  auto shell = make_window_shell();
  ASSERT_TRUE(shell->start().ok()) << "no display: run under xvfb-run";
  WindowConfig config;
  config.label = "main";
  config.title = "shell test";
  config.width = 300;
  config.height = 200;
  config.data_dir = (dir / "data").string();
  config.cache_dir = (dir / "cache").string();
  ASSERT_TRUE(shell->create_window(config).ok());
  shell->load_url("about:blank");

  std::optional<std::pair<bool, std::string>> answer;
  shell->post([&] {
    shell->quit();
    // An update answer or a test script arriving as the program ends.
    shell->run_script("document.title = 'late'");
    shell->call_script_function("return 1", [&](bool ok, std::string text) { answer.emplace(ok, text); });
    shell->load_url("about:blank");
  });
  EXPECT_EQ(shell->run(), 0);
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->first);
  EXPECT_EQ(answer->second, "the window is closed");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quorvel::platform
