// The harness of the end-to-end suite: the real local services on their default ports, the
// test build of the host with the real export on a profile of its own, and the means to
// drive and read the page, restart or kill the host and answer its save dialog.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "host_process.hpp"
#include "x11_driver.hpp"

namespace quorvel::e2e {

using nlohmann::json;
using test::Geometry;

// The local services (chat 8170, object store 8171, UI 8172, speech 8174) with a fresh data folder, started
// once for the whole test program and stopped at its end. The export talks to these
// addresses, so the ports must be free (run the suite in a network namespace of your own on a
// shared machine).
class Services {
 public:
  static Services& shared();
  const std::string& log() const;
  ~Services();

 private:
  Services();
  std::filesystem::path folder_;
  std::unique_ptr<test::HostProcess> process_;
  mutable std::string log_;
};

// One user's profile (HOME and the XDG folders in a temporary folder) and the host running
// on it. Failures throw std::runtime_error with what the host printed; GoogleTest reports
// them as test failures.
class Session {
 public:
  explicit Session(const std::string& name);
  ~Session();  // kills a host that still runs; keeps the folder of a failed test
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Starts the host on this profile and waits until its window is mapped and the app's page
  // has loaded and hydrated. `env` adds or (with an empty value) removes environment variables.
  Window launch(const std::map<std::string, std::string>& env = {});
  // Closes the window as the window manager's close button does; the host must exit with 0.
  void close();
  // Ends the host with SIGKILL: nothing gets a chance to be saved.
  void kill();
  // close() then launch() on the same profile.
  Window restart();

  // Runs `body` as an async function in the page; returns its result (JSON).
  json eval(const std::string& body);
  // Calls eval(`body`) until it returns something truthy; returns that value.
  json wait_for(const std::string& body, std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Waits until a page whose path is `path` has its layout (after a load or a client-side move).
  void wait_for_path(const std::string& path);

  // Real input (xdotool): pages see user gestures. `click` takes the match at `index` (from
  // the end when negative), scrolls it into view and clicks its centre.
  void click(const std::string& css_selector, int index = 0);
  // Presses the left button on the first match and keeps it down until release_button().
  void press_button(const std::string& css_selector);
  void release_button();
  void type(const std::string& text);
  void press(const std::string& keys);

  // Waits for the save dialog, types `path` into its name field and accepts it.
  void answer_save_dialog(const std::filesystem::path& path);
  // The addresses the system's default handler was given, in order.
  std::vector<std::string> opened_urls() const;

  Window window() const { return window_; }
  test::X11Driver& x() { return x_; }
  const std::filesystem::path& profile() const { return home_; }
  std::filesystem::path config_dir() const { return home_ / "config" / "com.mirvane.assistant"; }
  std::string host_log() const;

 private:
  int hook_port();
  // The centre of the match at `index` (see click()), scrolled into view, in window coordinates.
  std::pair<int, int> centre_of(const std::string& css_selector, int index);
  [[noreturn]] void fail(const std::string& what) const;

  std::filesystem::path home_;
  test::X11Driver x_;
  std::unique_ptr<test::HostProcess> host_;
  Window window_ = 0;
  int port_ = 0;
};

std::string read_text(const std::filesystem::path& path);

}  // namespace quorvel::e2e
