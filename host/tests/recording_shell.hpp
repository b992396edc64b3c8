// A window shell that only records what reached it, for tests of the platform-neutral host.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/window_shell.hpp"

namespace quorvel::test {

// Stands in for a real window: it keeps what a test wants to look at and answers the rest with
// success or nothing. Callbacks passed to post, call_script_function and show_save_dialog run
// before the call returns, so a test needs no event loop.
class RecordingShell final : public platform::WindowShell {
 public:
  platform::Status start() override { return {}; }
  void register_asset_scheme(const std::string&, std::function<platform::AssetAnswer(std::string_view)>) override {}
  // The message handler is dropped, so no page message arrives through this shell; tests hand
  // their messages to the bridge directly.
  void install_bridge(const std::string&, const std::string&, bool, const std::string&,
                      std::function<void(const platform::BridgeMessage&, platform::BridgeReply)>) override {}
  void on_new_window_request(std::function<void(const std::string&)>) override {}
  void on_window_changed(std::function<void(const platform::WindowSnapshot&)>) override {}
  void on_close_requested(std::function<void()>) override {}
  platform::Status create_window(const platform::WindowConfig&) override { return {}; }
  void load_url(const std::string&) override {}
  void apply_state(const platform::WindowSnapshot&, const platform::Rect&, bool) override {}
  void show() override {}
  // A fixed position and size. The inner braces fill the first member, and the others keep their
  // defaults.
  platform::WindowSnapshot snapshot() const override { return {{10, 20, 900, 500}}; }
  std::vector<platform::Rect> monitors() const override { return {}; }
  int run() override { return 0; }
  void quit() override {}
  // Runs the task at once, on the calling thread.
  void post(std::function<void()> task) override { task(); }
  void run_script(const std::string& script) override { scripts.push_back(script); }
  // Fails at once, so that a caller waiting for a script's answer is not left without one.
  void call_script_function(const std::string&, std::function<void(bool, std::string)> done) override {
    done(false, "no page in this shell");
  }
  platform::Status write_clipboard_text(const std::string& text) override {
    clipboard.push_back(text);
    return {};
  }
  // The filters are stored before the callback runs, so they can already be read inside it. The
  // test sets dialog_answer beforehand; left empty, it acts like a cancelled dialog.
  void show_save_dialog(const std::string&, const std::vector<platform::FileFilter>& filters,
                        std::function<void(std::optional<std::string>)> done) override {
    last_filters = filters;
    done(dialog_answer);
  }
  // Keeps the address as the host passed it on, after any changes made to it, and opens nothing.
  platform::Status open_with_system(const std::string& url) override {
    opened.push_back(url);
    return {};
  }

  // Entries stay in the order in which they arrived, so tests can compare whole lists and notice
  // an extra call.
  std::vector<std::string> clipboard, opened, scripts;
  std::vector<platform::FileFilter> last_filters;
  std::optional<std::string> dialog_answer;
};

}  // namespace quorvel::test
