// Checks the release manifest and fetches and verifies a newer installer. Idle until asked:
// nothing in the program triggers it on its own.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "http_client.hpp"
#include "manifest.hpp"

namespace quorvel::updater {

// The status values reported to the page.
inline constexpr std::string_view kPending = "PENDING";
inline constexpr std::string_view kDownloaded = "DOWNLOADED";
inline constexpr std::string_view kDone = "DONE";
inline constexpr std::string_view kUpToDate = "UPTODATE";
inline constexpr std::string_view kError = "ERROR";

struct UpdaterConfig {
  std::string endpoint;        // may hold {{current_version}}, {{target}}, {{arch}}
  std::string public_key;      // Base64 of the minisign key file; empty: updates off
  std::string current_version;
  std::string target;          // "windows-x86_64" on Windows, the build's own key elsewhere
  std::string arch;
  bool can_install = false;    // whether this platform can run the installer
};

struct CheckResult {
  std::string status;  // kUpToDate, kError, or empty when an update is available
  std::optional<Release> update;
  std::string error;
};

struct InstallResult {
  std::string status;  // kDone or kError
  std::string error;
};

class Updater {
 public:
  Updater(HttpClient& http, UpdaterConfig config);

  CheckResult check();

  // Downloads `release`, verifies its signature, and installs it only when it verifies.
  // `report` hears kPending and kDownloaded as they happen. `run_installer` gets the
  // verified file; without one (or where installing is not possible) the result is kError.
  InstallResult install(const Release& release, const std::filesystem::path& download_dir,
                        const std::function<void(std::string_view status)>& report,
                        const std::function<std::optional<std::string>(const std::filesystem::path&)>& run_installer);

 private:
  HttpClient& http_;
  UpdaterConfig config_;
};

}  // namespace quorvel::updater
