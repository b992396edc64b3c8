// One running instance per user profile, as desktop applications do: the first start owns an
// address derived from the configuration folder; a later start finds it taken, asks the first
// to come forward and ends.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace quorvel::app {

class SingleInstance {
 public:
  // Claims the instance of `config_dir`. `on_activate` runs (on a thread of its own) whenever
  // a later start asks this one to come forward.
  static std::unique_ptr<SingleInstance> claim(const std::filesystem::path& config_dir,
                                               std::function<void()> on_activate);
  // Asks the instance that owns `config_dir` to come forward; false when none answers.
  static bool activate_running(const std::filesystem::path& config_dir);

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

 private:
  SingleInstance(int socket, std::function<void()> on_activate);
  void serve();

  int socket_ = -1;
  int wake_[2] = {-1, -1};
  std::function<void()> on_activate_;
  std::thread thread_;
};

}  // namespace quorvel::app
