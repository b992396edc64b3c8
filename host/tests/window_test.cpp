// The real host under Xvfb: the window, the embedded fixture front end, the bridge, link
// interception and the window-state file, observed from outside as a user's desktop would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include <httplib.h>

#include "host_process.hpp"
#include "x11_driver.hpp"

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/** The mappings of the child of `parent` whose name starts with `name`; empty when there is none. */
std::string child_maps(pid_t parent, const std::string& name) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string stat = read_text(entry.path() / "stat");
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && stat.compare(open + 1, name.size(), name) == 0) return read_text(entry.path() / "maps");
  }
  return {};
}

class host_window_test : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.connected()) << "no X display: run under xvfb-run";
    home_ = fs::temp_directory_path() /
            ("quorvel-window-" + std::to_string(::getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    fs::create_directories(home_);
    install_url_recorder(home_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(home_);
  }

  fs::path state_file() const { return home_ / "config" / "com.mirvane.assistant" / ".window-state"; }

  std::unique_ptr<HostProcess> start(const std::map<std::string, std::string>& env = {}) {
    return std::make_unique<HostProcess>(QUORVEL_FIXTURE_HOST, home_, env);
  }

  // Polls the clipboard until it holds JSON with `key` (and, if given, that value there).
  std::optional<json> wait_for_report(const std::string& key, std::chrono::seconds timeout = 30s,
                                      const json& wanted = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto text = x_.clipboard_text(2s)) {
        const json value = json::parse(*text, nullptr, false);
        if (value.is_object() && value.contains(key) && (wanted.is_null() || value[key] == wanted)) return value;
      }
      std::this_thread::sleep_for(200ms);
    }
    return std::nullopt;
  }

  Window open_main(HostProcess& host) {
    const auto w = x_.wait_for_window("Quorvel", 60s, 100);
    EXPECT_TRUE(w) << "no window titled Quorvel; host said:\n" << host.stderr_text();
    return w.value_or(0);
  }

  void close_main(HostProcess& host, Window w) {
    x_.request_close(w);
    const auto code = host.wait(30s);
    ASSERT_TRUE(code) << "the host did not end after its window was closed";
    EXPECT_EQ(*code, 0) << host.stderr_text();
  }

  Geometry expect_size(Window w, int width, int height) {
    const Geometry g = x_.geometry(w);
    EXPECT_EQ(g.width, width);
    EXPECT_EQ(g.height, height);
    return g;
  }

  X11Driver x_;
  fs::path home_;
};

TEST_F(host_window_test, opens_at_960_by_600_titled_quorvel_and_serves_the_bridge) {
  auto host = start();
  const Window w = open_main(*host);
  ASSERT_NE(w, 0u);
  expect_size(w, 960, 600);

  const auto ready = wait_for_report("ready", 60s);
  ASSERT_TRUE(ready) << "the fixture page never reported; host said:\n" << host->stderr_text();
  EXPECT_EQ((*ready)["location"], "quorvel://localhost/index.html");
  // The network library is opened for an update check only: a start without one leaves it out.
  {
    const std::string mapped = read_text("/proc/" + std::to_string(host->pid()) + "/maps");
    EXPECT_FALSE(mapped.empty());
    EXPECT_EQ(mapped.find("libcurl"), std::string::npos);
  }

  // A local service that answers CORS for the application's origin only.
  httplib::Server service;
  auto cors = [](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Origin") != "quorvel://localhost") return;
    res.set_header("Access-Control-Allow-Origin", "quorvel://localhost");
    res.set_header("Access-Control-Allow-Headers", "Content-Type");
  };
  service.Options("/echo-origin", cors);
  service.Post("/echo-origin", [&](const httplib::Request& req, httplib::Response& res) {
    cors(req, res);
    res.set_content("origin=" + req.get_header_value("Origin"), "text/plain");
  });
  // The fixture page tries ports 47311 to 47320 in turn.
  int port = 47311;
  while (port <= 47320 && !service.bind_to_port("127.0.0.1", port)) ++port;
  ASSERT_LE(port, 47320) << "no free port for the local service";
  std::thread serving([&] { service.listen_after_bind(); });
  while (!service.is_running()) std::this_thread::sleep_for(10ms);
  struct StopService {
    httplib::Server& s;
    std::thread& t;
    ~StopService() {
      s.stop();
      t.join();
    }
  } stop_service{service, serving};

  ASSERT_TRUE(X11Driver::click(w, 150, 40));
  for (int dialog = 0; dialog < 2; ++dialog) {
    const auto chooser = x_.wait_for_window("Save File", 30s);
    ASSERT_TRUE(chooser) << "save dialog " << dialog << " did not open";
    // The dialog proposes the page's file name in the working folder; accept it.
    ASSERT_TRUE(X11Driver::press(*chooser, "Return"));
    for (int i = 0; i < 50 && x_.wait_for_window("Save File", 100ms); ++i) std::this_thread::sleep_for(100ms);
  }
  const auto results = wait_for_report("frame");
  ASSERT_TRUE(results) << host->stderr_text();
  // A copy, so that a missing field reads as null instead of being undefined behaviour.
  json r = *results;
  SCOPED_TRACE(r.dump(2));

  EXPECT_EQ(r["present"], true);
  EXPECT_EQ(r["service"]["value"], "origin=quorvel://localhost");
  // The view reaches local services only: its requests go out without a proxy resolver.
  {
    const std::string network = child_maps(host->pid(), "WebKitNetwork");
    EXPECT_NE(network.find("libsoup"), std::string::npos) << "no network process that made a request";
    EXPECT_EQ(network.find("proxy"), std::string::npos);
  }
  EXPECT_EQ(r["version"]["value"], "1.0.0");
  EXPECT_EQ(r["clipboard"]["ok"], true);
  const fs::path text_path = r["textPath"]["value"].get<std::string>();
  EXPECT_EQ(text_path, home_ / "report.txt");
  EXPECT_EQ(r["writeText"]["ok"], true);
  EXPECT_EQ(read_text(text_path), "hello from the fixture\n");
  // A chosen path is good for one write only, and no other path is writable.
  EXPECT_EQ(r["writeTextAgain"]["ok"], false);
  EXPECT_EQ(r["writeElsewhere"]["ok"], false);
  EXPECT_FALSE(fs::exists("/tmp/quorvel-not-granted.txt"));
  const fs::path binary_path = r["binaryPath"]["value"].get<std::string>();
  EXPECT_EQ(r["writeBinary"]["ok"], true);
  EXPECT_EQ(read_text(binary_path), std::string("\x89PNG\x00\x01\xff", 7));
  for (const char* refused : {"execute", "http", "setTitle"}) {
    EXPECT_EQ(r[refused]["ok"], false) << refused;
    EXPECT_EQ(r[refused]["error"], "API not in the allowlist") << refused;
  }
  EXPECT_EQ(r["badFlags"]["error"], "Invalid state flags bits: 64");
  EXPECT_EQ(r["openFile"]["ok"], false);
  EXPECT_EQ(r["handlerHidden"], true);
  EXPECT_EQ(r["update"], json({{"status", "ERROR"}, {"error", "no public key configured"}}));
  EXPECT_EQ(r["frame"]["bridge"], "the host bridge answers only the main frame");
  EXPECT_EQ(r["frame"]["raw"], "no answer");

  // Links with target "_blank": web and mail go to the system's handler (mail without its
  // cc parameter); file: and a too-short tel: go nowhere; the window stays on its page.
  const int rows[] = {140, 240, 340, 440};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(X11Driver::click(w, 150, rows[i]));
    const auto clicked = wait_for_report("links", 30s, i + 1);
    ASSERT_TRUE(clicked) << "link " << i << " was not clicked";
    EXPECT_EQ((*clicked)["location"], "quorvel://localhost/index.html");
  }
  const fs::path opened = recorded_urls_file(home_);
  for (int i = 0; i < 100 && read_text(opened).find("mailto") == std::string::npos; ++i) {
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(read_text(opened), "https://example.com/docs?q=1\nmailto:someone@example.com?subject=Hi\n");

  // An ordinary link navigates the window: "/base" is served from "/base.html". There, a
  // link without a target of its own follows the page's base target "_blank".
  ASSERT_TRUE(X11Driver::click(w, 550, 140));
  const auto base = wait_for_report("baseReady");
  ASSERT_TRUE(base) << host->stderr_text();
  EXPECT_EQ((*base)["location"], "quorvel://localhost/base");
  ASSERT_TRUE(X11Driver::click(w, 150, 40));
  const auto followed = wait_for_report("baseClicked");
  ASSERT_TRUE(followed);
  EXPECT_EQ((*followed)["location"], "quorvel://localhost/base");
  for (int i = 0; i < 100 && read_text(opened).find("example.org") == std::string::npos; ++i) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(read_text(opened),
            "https://example.com/docs?q=1\nmailto:someone@example.com?subject=Hi\nhttps://example.org/base\n");

  close_main(*host, w);
  json state = json::parse(read_text(state_file()), nullptr, false);
  ASSERT_TRUE(state.is_object()) << read_text(state_file());
  EXPECT_EQ(state["main"]["width"], 960);
  EXPECT_EQ(state["main"]["height"], 600);
}

TEST_F(host_window_test, next_start_restores_a_moved_and_resized_window) {
  {
    auto host = start();
    const Window w = open_main(*host);
    ASSERT_NE(w, 0u);
    x_.move_resize(w, {140, 90, 820, 510});
    for (int i = 0; i < 50 && x_.geometry(w).width != 820; ++i) std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(500ms);
    close_main(*host, w);
  }
  ASSERT_TRUE(fs::exists(state_file()));
  auto host = start();
  const Window w = open_main(*host);
  ASSERT_NE(w, 0u);
  const Geometry g = expect_size(w, 820, 510);
  EXPECT_EQ(g.x, 140);
  EXPECT_EQ(g.y, 90);
  close_main(*host, w);
}

TEST_F(host_window_test, unreadable_window_state_opens_at_960_by_600_and_is_rewritten) {
  fs::create_directories(state_file().parent_path());
  std::ofstream(state_file()) << "{\"main\": {\"width\": 12";
  auto host = start();
  const Window w = open_main(*host);
  ASSERT_NE(w, 0u);
  expect_size(w, 960, 600);
  close_main(*host, w);
  EXPECT_TRUE(json::parse(read_text(state_file()), nullptr, false).is_object()) << read_text(state_file());
}

TEST_F(host_window_test, window_saved_on_a_vanished_monitor_opens_on_screen_at_its_size) {
  fs::create_directories(state_file().parent_path());
  std::ofstream(state_file()) << R"({"main":{"width":700,"height":450,"x":5000,"y":3000,"prev_x":5000,)"
                              << R"("prev_y":3000,"maximized":false,"visible":true,"decorated":true,"fullscreen":false}})";
  auto host = start();
  const Window w = open_main(*host);
  ASSERT_NE(w, 0u);
  const Geometry g = expect_size(w, 700, 450);
  EXPECT_LT(g.x, 1600);  // the Xvfb screen is 1600 x 1000
  EXPECT_LT(g.y, 1000);
  close_main(*host, w);
}

// With client-side decorations (a compositing desktop, GTK_CSD=1) GTK draws the title bar and
// a shadow inside the X window, so the window's frame is larger than its content. Closed
// maximised, the window keeps the normal size it last had; that must be the content size the
// next start restores, not the frame, or the window grows at every start. The test plays the
// window manager: it marks the window maximised and normal again through _NET_WM_STATE.
TEST_F(host_window_test, client_side_decorations_keep_the_same_size_across_starts) {
  x_.pose_as_compositing_desktop();
  std::optional<Geometry> first_frame;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("start " + std::to_string(round + 1));
    auto host = start({{"GTK_CSD", "1"}});
    const Window w = open_main(*host);
    ASSERT_NE(w, 0u);
    std::this_thread::sleep_for(1s);
    if (first_frame) {
      // It reopened maximised; back to its normal size.
      x_.set_wm_state_property(w, "");
      std::this_thread::sleep_for(1s);
    }
    const Geometry frame = x_.geometry(w);
    // Otherwise GTK drew no decorations of its own and this test proves nothing.
    ASSERT_GT(frame.width, 960);
    ASSERT_GT(frame.height, 600);
    if (!first_frame) first_frame = frame;
    EXPECT_EQ(frame.width, first_frame->width);
    EXPECT_EQ(frame.height, first_frame->height);
    x_.set_wm_state_property(w, "maximized");
    std::this_thread::sleep_for(500ms);
    close_main(*host, w);
    const json state = json::parse(read_text(state_file()), nullptr, false);
    ASSERT_TRUE(state.is_object()) << read_text(state_file());
    EXPECT_EQ(state["main"]["maximized"], true);
    EXPECT_EQ(state["main"]["width"], 960);
    EXPECT_EQ(state["main"]["height"], 600);
  }
}

// A window manager may announce the maximised geometry before the state change that explains
// it. Here the test plays that window manager for the first start: it gives the window the
// whole screen, then marks it maximised. The normal size must stay 960 x 600, so that after a
// restart (now under openbox) un-maximising returns to it instead of a screen-sized window.
TEST_F(host_window_test, maximised_geometry_before_the_state_change_is_not_kept_as_the_normal_size) {
  {
    auto host = start();
    const Window w = open_main(*host);
    ASSERT_NE(w, 0u);
    std::this_thread::sleep_for(500ms);
    x_.move_resize(w, {0, 0, 1600, 1000});
    for (int i = 0; i < 50 && x_.geometry(w).width != 1600; ++i) std::this_thread::sleep_for(100ms);
    ASSERT_EQ(x_.geometry(w).width, 1600);
    std::this_thread::sleep_for(300ms);
    x_.set_wm_state_property(w, "maximized");
    std::this_thread::sleep_for(500ms);
    close_main(*host, w);
  }
  const json saved = json::parse(read_text(state_file()), nullptr, false);
  ASSERT_TRUE(saved.is_object()) << read_text(state_file());
  EXPECT_EQ(saved["main"]["maximized"], true) << "the host never saw the state change";
  EXPECT_EQ(saved["main"]["width"], 960);
  EXPECT_EQ(saved["main"]["height"], 600);

  HostProcess wm("/usr/bin/openbox", home_ / "wm");
  for (int i = 0; i < 100 && !x_.window_manager_running(); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(x_.window_manager_running()) << "openbox did not start";
  auto host = start();
  const Window w = open_main(*host);
  ASSERT_NE(w, 0u);
  for (int i = 0; i < 100 && x_.geometry(w).width < 1500; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_GE(x_.geometry(w).width, 1500) << "it did not reopen maximised";
  x_.change_wm_state(w, false, "maximized");
  for (int i = 0; i < 100 && x_.geometry(w).width >= 1500; ++i) std::this_thread::sleep_for(100ms);
  std::this_thread::sleep_for(300ms);
  expect_size(w, 960, 600);
  close_main(*host, w);
}

// Under a real window manager (Debian's openbox) the maximised or fullscreen geometry may
// arrive before the state change; it must never become the size the window returns to.
class host_window_test_with_wm : public host_window_test {
 protected:
  void SetUp() override {
    host_window_test::SetUp();
    wm_ = std::make_unique<HostProcess>("/usr/bin/openbox", home_ / "wm");
    for (int i = 0; i < 100 && !x_.window_manager_running(); ++i) std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(x_.window_manager_running()) << "openbox did not start";
  }
  void TearDown() override {
    wm_.reset();
    host_window_test::TearDown();
  }

  // Waits until the window is (or is no longer) as wide as the 1600 px screen.
  bool wait_for_full_width(Window w, bool full) {
    for (int i = 0; i < 100; ++i) {
      if ((x_.geometry(w).width >= 1500) == full) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  std::unique_ptr<HostProcess> wm_;
};

TEST_F(host_window_test_with_wm, maximised_or_fullscreen_at_close_reopens_so_and_restores_the_normal_size) {
  for (const char* state : {"maximized", "fullscreen"}) {
    SCOPED_TRACE(state);
    fs::remove(state_file());
    {
      auto host = start();
      const Window w = open_main(*host);
      ASSERT_NE(w, 0u);
      std::this_thread::sleep_for(500ms);
      x_.change_wm_state(w, true, state);
      ASSERT_TRUE(wait_for_full_width(w, true));
      std::this_thread::sleep_for(500ms);
      close_main(*host, w);
    }
    const json saved = json::parse(read_text(state_file()), nullptr, false);
    ASSERT_TRUE(saved.is_object()) << read_text(state_file());
    EXPECT_EQ(saved["main"][state], true);
    EXPECT_EQ(saved["main"]["width"], 960);
    EXPECT_EQ(saved["main"]["height"], 600);

    auto host = start();
    const Window w = open_main(*host);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(wait_for_full_width(w, true)) << "it did not reopen " << state;
    x_.change_wm_state(w, false, state);
    ASSERT_TRUE(wait_for_full_width(w, false));
    std::this_thread::sleep_for(300ms);
    expect_size(w, 960, 600);
    close_main(*host, w);
  }
}

// One instance per profile: a second start brings the first (here minimised) window forward
// and ends, so two programs never share the profile's files.
TEST_F(host_window_test_with_wm, a_second_start_brings_the_first_window_forward_and_ends) {
  auto first = start();
  const Window w = open_main(*first);
  ASSERT_NE(w, 0u);
  std::this_thread::sleep_for(500ms);
  x_.iconify(w);
  for (int i = 0; i < 50 && x_.viewable(w); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_FALSE(x_.viewable(w)) << "openbox did not minimise the window";

  auto second = start();
  const auto code = second->wait(30s);
  ASSERT_TRUE(code) << "the second start kept running";
  EXPECT_EQ(*code, 0);
  EXPECT_NE(second->stderr_text().find("already running"), std::string::npos) << second->stderr_text();
  for (int i = 0; i < 100 && !x_.viewable(w); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(x_.viewable(w)) << "the first window did not come forward";
  close_main(*first, w);
}

TEST_F(host_window_test, without_a_display_the_host_ends_with_a_fatal_message) {
  HostProcess host(QUORVEL_FIXTURE_HOST, home_, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  const auto code = host.wait(30s);
  ASSERT_TRUE(code);
  EXPECT_NE(*code, 0);
  EXPECT_NE(host.stderr_text().find("the application could not be run"), std::string::npos) << host.stderr_text();
  EXPECT_FALSE(fs::exists(state_file()));
}


TEST_F(host_window_test, grants_the_microphone_to_its_own_pages_and_refuses_the_camera) {
  auto host = start({{"QUORVEL_TEST_MOCK_CAPTURE", "1"}});
  const Window w = open_main(*host);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(wait_for_report("ready", 60s)) << host->stderr_text();
  ASSERT_TRUE(X11Driver::press(w, "m"));
  const auto report = wait_for_report("microphone");
  ASSERT_TRUE(report) << host->stderr_text();
  const json m = (*report)["microphone"];
  SCOPED_TRACE(m.dump(2));
  EXPECT_EQ(m["audio"]["granted"], true);
  EXPECT_EQ(m["audio"]["tracks"], json::array({"audio"}));
  EXPECT_EQ(m["video"]["granted"], false);
  EXPECT_EQ(m["video"]["error"], "NotAllowedError");
  EXPECT_EQ(m["both"]["granted"], false);
  close_main(*host, w);
}

}  // namespace
}  // namespace quorvel::test
