// The update service answers every request, in order, even one made while another runs.
#include "update_service.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "recording_shell.hpp"

namespace quorvel::app {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A release server that takes its time and always has version 1.0.0.
class SlowReleaseServer final : public updater::HttpClient {
 public:
  // The 150 ms keep one check busy while a test queues more jobs behind it. The version offered
  // equals the current one in config_, so a check ends as UPTODATE.
  updater::HttpResponse get(const std::string&, const std::vector<std::pair<std::string, std::string>>&,
                            std::size_t) override {
    std::this_thread::sleep_for(150ms);
    ++requests;
    return {200, R"({"version":"1.0.0","notes":"","pub_date":"2026-01-01T00:00:00Z","url":"http://x/a",)"
                 R"("signature":"s"})", ""};
  }
  // Atomic, so that get() can count on one thread while the test reads on another.
  std::atomic<int> requests{0};
};

class update_service_test : public testing::Test {
 protected:
  // Looks up to 100 times, 20 ms apart, so it gives up after about two seconds and returns what
  // has arrived. A lost answer then shows as a wrong size in the caller instead of a hang.
  std::vector<json> wait_for_answers(std::size_t count) {
    for (int i = 0; i < 100; ++i) {
      {
        std::lock_guard lock(mutex_);
        if (answers_.size() >= count) return answers_;
      }
      std::this_thread::sleep_for(20ms);
    }
    std::lock_guard lock(mutex_);
    return answers_;
  }

  test::RecordingShell shell_;
  SlowReleaseServer server_;
  // Guards answers_, which the event callback fills while the test polls it.
  std::mutex mutex_;
  std::vector<json> answers_;
  updater::UpdaterConfig config_{"http://127.0.0.1:1/releases/latest.json", "unused", "1.0.0", "linux-x86_64",
                                 "x86_64", false};
};

TEST_F(update_service_test, a_check_asked_while_one_runs_gets_its_own_answer) {
  UpdateService service(
      shell_,
      [&](const std::string& event, const std::string& payload) {
        std::lock_guard lock(mutex_);
        answers_.push_back({{"event", event}, {"payload", json::parse(payload)}});
      },
      config_, "/nonexistent", &server_);
  service.check();
  service.check();
  service.install();
  const auto answers = wait_for_answers(3);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(server_.requests, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(answers[i]["event"], "quorvel://update-status");
    EXPECT_EQ(answers[i]["payload"]["status"], "UPTODATE") << answers[i].dump();
  }
  // Neither check found an update, so install() has nothing to work on, yet it still gets its
  // answer, and in its turn.
  EXPECT_EQ(answers[2]["payload"], json({{"status", "ERROR"}, {"error", "no update has been found to install"}}));
}

// The inner scope destroys the service after 50 ms, while the first request would still be in its
// 150 ms sleep. The count may then be 0 or 1; a higher one would mean that queued checks still
// ran.
TEST_F(update_service_test, closing_during_a_check_ends_at_once_and_drops_waiting_jobs) {
  {
    UpdateService service(shell_, [&](const std::string&, const std::string&) {}, config_, "/nonexistent", &server_);
    for (int i = 0; i < 5; ++i) service.check();
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_LE(server_.requests, 1);
}

}  // namespace
}  // namespace quorvel::app
