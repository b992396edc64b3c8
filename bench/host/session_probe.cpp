// Memory of the host after a short scripted session in the real window: the catalog, one chat
// with a streamed reply from the local services, the settings page and the knowledge page.
//   host_session_probe [runs]   (needs an X display and ports 8170-8172 free: see session.sh)
// Drives the test build of the host (the shipped main.cpp with the test hook) through the
// end-to-end harness; each run starts on a fresh profile.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>

#include "process_memory.hpp"
#include "session.hpp"

using namespace std::chrono_literals;
using quorvel::e2e::Session;

namespace {

void go_to(Session& s, const std::string& path) {
  // The sidebar's link where there is one; otherwise the app's own router (settings has no
  // sidebar entry).
  s.eval("const a = document.querySelector(\"a[href='" + path + "']\");"
         "if (a) a.click(); else window.next.router.push('" + path + "');");
  s.wait_for_path(path);
}

void run_session(Session& s) {
  s.wait_for("return document.querySelectorAll('[data-testid=\"agent-card\"]').length > 10", 60s);
  s.eval("window.scrollTo(0, document.body.scrollHeight)");  // the avatars below the fold too
  std::this_thread::sleep_for(1s);
  go_to(s, "/chat");
  s.wait_for("return !!document.querySelector('[data-testid=\"chat-input\"]')");
  s.click("[data-testid='chat-input']");
  s.type("Tell me about the weather");
  s.press("Return");
  s.wait_for(R"(
    const items = document.querySelectorAll('[data-testid="chat-message"]');
    return items.length >= 3 && !document.querySelector('[data-streaming]') &&
      items[items.length - 1].innerText.trim().length > 0;)",
             90s);
  go_to(s, "/settings");
  // Signed out, the knowledge page asks for a sign-in: it hands over to the login page.
  s.eval("document.querySelector(\"a[href='/knowledge']\").click();");
  s.wait_for("const p = location.pathname.replace(/\\.html$/, '');"
             "return (p === '/knowledge' || p === '/auth/login') && document.readyState === 'complete'");
  std::this_thread::sleep_for(3s);  // the last page's scripts and pictures settle
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::stoi(argv[1]) : 3;
  try {
    for (int run = 1; run <= runs; ++run) {
      Session s("bench-session-" + std::to_string(run));
      const auto start = std::chrono::steady_clock::now();
      s.launch();
      run_session(s);
      const auto took = std::chrono::steady_clock::now() - start;
      const auto memory = quorvel::bench::memory_of_tree(quorvel::bench::host_pid_of(s.profile()));
      std::printf("session run %d: %lld s; after the session: host RSS %ld MiB, host + %zu webview processes "
                  "PSS %ld MiB (RSS %ld MiB)\n",
                  run, static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(took).count()),
                  memory.host_rss_kib / 1024, memory.children, memory.pss_kib / 1024, memory.rss_kib / 1024);
      std::fflush(stdout);
      s.close();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "session failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
