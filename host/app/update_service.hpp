// Runs update work off the UI thread, one job after another, and reports each job's outcome
// as host events on the UI thread: every request gets its own answer, even one made while
// another job runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/window_shell.hpp"
#include "updater/updater.hpp"

namespace quorvel::app {

class UpdateService {
 public:
  // `emit(event, payload_json)` runs on the UI thread.
  using Emit = std::function<void(const std::string& event, const std::string& payload_json)>;
  // Without `http`, the service uses libcurl.
  UpdateService(platform::WindowShell& shell, Emit emit, updater::UpdaterConfig config,
                std::filesystem::path download_dir, updater::HttpClient* http = nullptr);
  // Stops at once: a download in flight is cancelled and waiting jobs are dropped.
  ~UpdateService();
  UpdateService(const UpdateService&) = delete;
  UpdateService& operator=(const UpdateService&) = delete;

  // "quorvel://update-available" {version, date, body} or "quorvel://update-status" {status, error?}.
  void check();
  // Statuses PENDING, DOWNLOADED, then DONE or ERROR.
  void install();

 private:
  void enqueue(std::function<void()> job);
  void work();
  void run_check();
  void run_install();
  void emit_status(std::string_view status, const std::string& error);
  void emit(const std::string& event, const std::string& payload);

  platform::WindowShell& shell_;
  Emit emit_;
  updater::UpdaterConfig config_;
  std::filesystem::path download_dir_;
  std::atomic<bool> cancel_{false};
  updater::CurlHttpClient curl_{300, &cancel_};
  updater::HttpClient& http_;
  std::optional<updater::Release> available_;  // worker thread only
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace quorvel::app
