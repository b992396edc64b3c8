/*
 * Runs update checks and installs one after another on a background thread, so callers return at
 * once. check and install queue jobs, work takes them in order, and results travel back as events
 * posted through the shell. A check leaves what it found in available_, which a later install
 * needs.
 */
#include "update_service.hpp"

#include <nlohmann/json.hpp>

namespace quorvel::app {

using nlohmann::json;

UpdateService::UpdateService(platform::WindowShell& shell, Emit emit, updater::UpdaterConfig config,
                             std::filesystem::path download_dir, updater::HttpClient* http)
    : shell_(shell),
      emit_(std::move(emit)),
      config_(std::move(config)),
      download_dir_(std::move(download_dir)),
      http_(http ? *http : curl_) {}

UpdateService::~UpdateService() {
  {
    // Jobs still waiting are dropped, but one already running is waited for in the join below.
    // Setting the flag under the lock keeps the worker from missing it just before it sleeps.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  cancel_ = true;
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void UpdateService::check() {
  enqueue([this] { run_check(); });
}

void UpdateService::install() {
  enqueue([this] { run_install(); });
}

void UpdateService::enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    // The worker starts with the first job, and the lock ensures that only one is created.
    if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
  }
  wake_.notify_one();
}

void UpdateService::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs without the lock, so new jobs can be queued during a long download.
    job();
  }
}

void UpdateService::run_check() {
  updater::Updater updater(http_, config_);
  auto result = updater.check();
  // Overwritten by each check, so one that finds nothing also withdraws an earlier find. Only jobs
  // on the worker touch it, which is why it needs no lock.
  available_ = result.update;
  if (result.update) {
    emit("quorvel://update-available", json{{"version", result.update->version_text},
                                            {"date", result.update->pub_date},
                                            {"body", result.update->notes}}
                                           .dump());
  } else {
    emit_status(result.status, result.error);
  }
}

void UpdateService::run_install() {
  if (!available_) return emit_status(updater::kError, "no update has been found to install");
  updater::Updater updater(http_, config_);
  // Progress and the final result both go out as status events, the final one last.
  const auto result = updater.install(
      *available_, download_dir_, [this](std::string_view status) { emit_status(status, {}); }, nullptr);
  emit_status(result.status, result.error);
}

void UpdateService::emit_status(std::string_view status, const std::string& error) {
  json payload{{"status", status}};
  if (!error.empty()) payload["error"] = error;
  emit("quorvel://update-status", payload.dump());
}

void UpdateService::emit(const std::string& event, const std::string& payload) {
  // Copies event and payload, as the posted call may run after this function has returned.
  shell_.post([this, event, payload] { emit_(event, payload); });
}

}  // namespace quorvel::app
