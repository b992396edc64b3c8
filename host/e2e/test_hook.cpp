/*
 * Lets an outside process run JavaScript in the page over HTTP. A server handler posts the request
 * body to the UI thread, then blocks on a future that the script's callback fills, so the handler
 * must not run on the UI thread itself. The destructor ends these waits before it joins the server
 * thread.
 */
#include "test_hook.hpp"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

namespace quorvel::e2e {

using nlohmann::json;

struct TestHook::State {
  platform::WindowShell& shell;
  httplib::Server server;
  std::thread thread;
  std::atomic<bool> stopping{false};
};

namespace {

struct Outcome {
  bool ok = false;
  std::string text;
};

// Runs the script on the UI thread and waits for its answer without holding the closing
// program for long.
json evaluate(platform::WindowShell& shell, std::atomic<bool>& stopping, const std::string& body) {
  // Shared with the callbacks because the wait below can give up first; a late answer then still
  // finds a live promise.
  auto promise = std::make_shared<std::promise<Outcome>>();
  auto answered = std::make_shared<std::atomic<bool>>(false);
  auto future = promise->get_future();
  shell.post([&shell, body, promise, answered] {
    shell.call_script_function(body, [promise, answered](bool ok, std::string text) {
      // A second set_value on the same promise would throw.
      if (answered->exchange(true)) return;
      promise->set_value({ok, std::move(text)});
    });
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Waiting in 100 ms slices lets a shutdown be noticed long before the 120 s deadline.
  while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (stopping || std::chrono::steady_clock::now() > deadline) {
      return json{{"ok", false}, {"error", "no answer from the page"}};
    }
  }
  const Outcome outcome = future.get();
  if (!outcome.ok) return json{{"ok", false}, {"error", outcome.text}};
  return json{{"ok", true}, {"value", json::parse(outcome.text, nullptr, false)}};
}

}  // namespace

TestHook::TestHook(platform::WindowShell& shell) : state_(new State{shell, {}, {}, {}}) {
  State& s = *state_;
  s.server.Post("/eval", [&s](const httplib::Request& request, httplib::Response& response) {
    response.set_content(evaluate(s.shell, s.stopping, request.body).dump(), "application/json");
  });
  const int port = s.server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::fprintf(stderr, "test-hook: cannot listen\n");
    return;
  }
  std::fprintf(stderr, "test-hook %d\n", port);
  std::fflush(stderr);
  s.thread = std::thread([&s] { s.server.listen_after_bind(); });
}

TestHook::~TestHook() {
  // Set before the join: the listening thread ends only after its running handlers return.
  state_->stopping = true;
  state_->server.stop();
  // Not joinable when binding failed, as no thread was started.
  if (state_->thread.joinable()) state_->thread.join();
}

}  // namespace quorvel::e2e
