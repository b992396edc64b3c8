// gtest and httplib come before the X11 headers, whose macros (None, Status) clash with them.
#include <gtest/gtest.h>
#include <httplib.h>

#include "session.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <exception>
#include <stdexcept>
#include <thread>

namespace quorvel::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool port_taken(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool taken = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return taken;
}

// The process id in the name keeps runs side by side apart. Whatever an earlier run left under the
// same name is deleted first, so two live sessions of one process must not share a name.
fs::path fresh_folder(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / ("quorvel-e2e-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

}  // namespace

// A file that cannot be opened reads as an empty string, not as an error.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Services& Services::shared() {
  // Built when the first Session asks for it and destroyed at program exit. If the constructor
  // throws, the static stays unbuilt and the next Session tries again.
  static Services services;
  return services;
}

Services::Services() {
  // Checked before the start, because the page would otherwise talk to whatever already listens
  // there. The list must match the ports handed to the process below.
  for (const int port : {8170, 8171, 8172, 8174}) {
    if (port_taken(port)) {
      throw std::runtime_error("port " + std::to_string(port) +
                               " is taken; the export talks to the services there (run the suite in a network "
                               "namespace of your own)");
    }
  }
  folder_ = fresh_folder("services");
  process_ = std::make_unique<test::HostProcess>(
      QUORVEL_SERVICES_BIN, folder_,
      std::map<std::string, std::string>{{"QUORVEL_DATA_DIR", (folder_ / "data").string()},
                                         {"QUORVEL_UI_DIR", QUORVEL_E2E_UI_DIR},
                                         {"QUORVEL_CHAT_PORT", "8170"},
                                         {"QUORVEL_OBJECT_STORE_PORT", "8171"},
                                         {"QUORVEL_UI_PORT", "8172"},
                                         {"QUORVEL_SPEECH_PORT", "8174"},
                                         {"QUORVEL_TEST_SWITCHES", "1"}});
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    // The whole output is searched again on each round, so the three lines may come in any order.
    const std::string text = process_->stderr_text();
    if (text.find("listening chat ") != std::string::npos &&
        text.find("listening object-store ") != std::string::npos &&
        text.find("listening speech ") != std::string::npos) {
      return;
    }
    // A process that has already ended will print nothing more, so the rest of the 30 seconds is
    // skipped and its output goes into the error.
    if (process_->wait(0ms)) break;
    std::this_thread::sleep_for(50ms);
  }
  throw std::runtime_error("the local services did not start:\n" + process_->stderr_text());
}

Services::~Services() {
  // The process goes first, since its data directory lies inside the folder that is removed next.
  process_.reset();
  fs::remove_all(folder_);
}

const std::string& Services::log() const {
  // The text is refreshed on each call and returned by reference, so a reference from an earlier
  // call shows the newer text too.
  log_ = process_->stderr_text();
  return log_;
}

Session::Session(const std::string& name) : home_(fresh_folder(name)) {
  if (!x_.connected()) throw std::runtime_error("no X display: run under xvfb-run");
  Services::shared();
  test::install_url_recorder(home_);
}

Session::~Session() {
  // The host has to be gone before its profile folder is deleted.
  host_.reset();
  // A failure thrown out of the test has not been recorded yet while it unwinds through here.
  if (!testing::Test::HasFailure() && std::uncaught_exceptions() == 0) fs::remove_all(home_);
}

void Session::fail(const std::string& what) const {
  throw std::runtime_error(what + "\n--- host said:\n" + host_log());
}

// close() and kill() leave host_ set, so the output of a host that has ended can still be read and
// quoted in failures.
std::string Session::host_log() const { return host_ ? host_->stderr_text() : read_text(home_ / "host-stderr.txt"); }

int Session::hook_port() {
  static const std::regex line("test-hook ([0-9]+)");
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    std::smatch m;
    // The match points into this string, so it needs a name and must outlive the use of m[1]. A
    // line "test-hook 40123" gives 40123.
    const std::string text = host_->stderr_text();
    if (std::regex_search(text, m, line)) return std::stoi(m[1]);
    if (host_->wait(0ms)) fail("the host ended at start");
    std::this_thread::sleep_for(50ms);
  }
  fail("the host printed no test-hook line");
}

Window Session::launch(const std::map<std::string, std::string>& env) {
  // A host that has ended may be replaced, which is how a test starts again on the same profile
  // after close() or kill().
  if (host_ && !host_->wait(0ms)) fail("launch: the host already runs");
  host_ = std::make_unique<test::HostProcess>(QUORVEL_E2E_HOST, home_, env);
  // Read anew for each process and before the page is polled, because wait_for() posts to this
  // port.
  port_ = hook_port();
  const auto w = x_.wait_for_window("Quorvel", 60s, 100);
  if (!w) fail("no window titled Quorvel");
  window_ = *w;
  // Ready once the export's page has loaded and React has hydrated it (before that a click on
  // a link is a full page load rather than the app's own navigation).
  wait_for("return location.protocol === 'quorvel:' && document.readyState === 'complete' && !!document.body &&"
           " Object.keys(document.body).some(k => k.startsWith('__reactFiber'))",
           90s);
  return window_;
}

void Session::close() {
  x_.request_close(window_);
  const auto code = host_->wait(30s);
  if (!code) fail("the host did not end after its window was closed");
  if (*code != 0) fail("the host ended with " + std::to_string(*code));
  window_ = 0;
}

void Session::kill() {
  if (!host_->kill_with(SIGKILL)) fail("the host did not end on SIGKILL");
  window_ = 0;
}

Window Session::restart() {
  close();
  // Launches without extra variables: those given to an earlier launch() are not repeated.
  return launch();
}

json Session::eval(const std::string& body) {
  httplib::Client client("127.0.0.1", port_);
  // Longer than the 100 seconds after which the storage tests' watchReply gives up, so the page's
  // own error arrives before the connection times out.
  client.set_read_timeout(130s);
  const auto answer = client.Post("/eval", body, "text/plain");
  if (!answer) fail("the test hook did not answer");
  // Parsing without exceptions turns an answer that is not JSON into a non-object, and the raw
  // body is then reported.
  json reply = json::parse(answer->body, nullptr, false);
  if (!reply.is_object() || reply.value("ok", false) != true) {
    fail("script failed: " + (reply.is_object() ? reply.value("error", answer->body) : answer->body) +
         "\n--- script:\n" + body);
  }
  return reply["value"];
}

// Posts by itself because eval() throws on the first failed script. The script runs at least once,
// and the deadline is checked only between tries, so a slow script can overrun it.
json Session::wait_for(const std::string& body, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  json last;
  do {
    // A page that is navigating may fail the script; that only means "not yet".
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30s);
    if (const auto answer = client.Post("/eval", body, "text/plain")) {
      const json reply = json::parse(answer->body, nullptr, false);
      if (reply.is_object() && reply.value("ok", false)) {
        last = reply["value"];
        // Follows JavaScript except for the number and string forms compared here: a card count of
        // 0 polls on, 12 is returned, and an empty array counts as a result.
        const bool truthy = !(last.is_null() || last == false || last == 0 || last == "");
        if (truthy) return last;
      } else {
        // Kept so that the timeout message can show the script's last error.
        last = reply;
      }
    }
    std::this_thread::sleep_for(100ms);
  } while (std::chrono::steady_clock::now() < deadline);
  fail("timed out waiting for: " + body + "\n--- last answer: " + last.dump());
}

void Session::wait_for_path(const std::string& path) {
  // Dropping ".html" lets "/chat" match both a client-side move to /chat and a loaded /chat.html.
  // Dumping the path as JSON makes it a quoted script literal.
  wait_for("return location.pathname.replace(/\\.html$/, '') === " + json(path).dump() +
           " && document.readyState === 'complete'");
}

std::pair<int, int> Session::centre_of(const std::string& css_selector, int index) {
  // With 12 matches, index -1 picks all[11]. A missing match or one of zero width yields null, so
  // the search is repeated until the element is there and drawn.
  const json box = wait_for("const all = document.querySelectorAll(" + json(css_selector).dump() +
                            "); const e = all[" + std::to_string(index) + " < 0 ? all.length + " +
                            std::to_string(index) + " : " + std::to_string(index) +
                            "]; if (!e) return null; e.scrollIntoView({block: 'center', behavior: 'instant'});"
                            // Let layout settle (lazy content, sticky headers) before measuring.
                            "for (let i = 0; i < 3; i++) await new Promise(r => requestAnimationFrame(r));"
                            "await new Promise(r => setTimeout(r, 300));"
                            "const r = e.getBoundingClientRect();"
                            "return r.width > 0 ? {x: r.x + r.width / 2, y: r.y + r.height / 2} : null;");
  // Fractions are cut off, so 412.5 becomes 412.
  return {static_cast<int>(box["x"].get<double>()), static_cast<int>(box["y"].get<double>())};
}

// The click lands on whatever is topmost at that point, so an element covered by another does not
// receive it.
void Session::click(const std::string& css_selector, int index) {
  const auto [x, y] = centre_of(css_selector, index);
  if (!test::X11Driver::click(window_, x, y)) fail("xdotool could not click " + css_selector);
}

void Session::press_button(const std::string& css_selector) {
  const auto [x, y] = centre_of(css_selector, 0);
  if (!test::X11Driver::press_button(window_, x, y)) fail("xdotool could not press on " + css_selector);
}

void Session::release_button() {
  // Takes no position: the button is released wherever the pointer is.
  if (!test::X11Driver::release_button()) fail("xdotool could not release the mouse button");
}

// The text goes to the window, not to an element, so callers click the field first.
void Session::type(const std::string& text) {
  if (!test::X11Driver::type(window_, text)) fail("xdotool could not type");
}

void Session::press(const std::string& keys) {
  if (!test::X11Driver::press(window_, keys)) fail("xdotool could not press " + keys);
}

void Session::answer_save_dialog(const fs::path& path) {
  // The dialog is a window of its own, so the keys below go to it and not to window_. Selecting
  // all first makes the typed path replace the suggested name.
  const auto dialog = x_.wait_for_window("Save File", 30s);
  if (!dialog) fail("no save dialog opened");
  // The name field has the focus and takes a whole path.
  if (!test::X11Driver::press(*dialog, "ctrl+a") || !test::X11Driver::type(*dialog, path.string()) ||
      !test::X11Driver::press(*dialog, "Return")) {
    fail("xdotool could not answer the save dialog");
  }
  // Waits for the dialog to disappear, for at most 100 rounds, and then returns either way.
  for (int i = 0; i < 100 && x_.wait_for_window("Save File", 50ms); ++i) std::this_thread::sleep_for(100ms);
}

// Reads the record afresh, one address per line, so tests can poll it until a link has been handed
// over.
std::vector<std::string> Session::opened_urls() const {
  std::vector<std::string> urls;
  std::istringstream lines(read_text(test::recorded_urls_file(home_)));
  for (std::string line; std::getline(lines, line);) urls.push_back(line);
  return urls;
}

}  // namespace quorvel::e2e
