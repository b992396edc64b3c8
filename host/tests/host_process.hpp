// Starts a host executable as a child process with its own home and XDG folders, so each
// test sees a fresh user (or a returning one when it reuses the folder).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quorvel::test {

class HostProcess {
 public:
  // Runs `executable` with HOME = `home` and the XDG folders below it, in `home` as the
  // working folder. `extra_env` overrides (an empty value removes the variable).
  HostProcess(const std::filesystem::path& executable, const std::filesystem::path& home,
              const std::map<std::string, std::string>& extra_env = {});
  ~HostProcess();  // kills the child if it still runs
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // Sends `signal` (SIGKILL: the process gets no chance to save anything) and waits for the end.
  std::optional<int> kill_with(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // The exit code, or nullopt when it did not end within `timeout`.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  std::string stderr_text() const;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  std::filesystem::path stderr_file_;
};

// Makes a recorder the system's default handler of web, mail, telephone and file addresses
// for a child started on `home`: each address it is given is appended as one line to
// `home`/opened.txt.
void install_url_recorder(const std::filesystem::path& home);
std::filesystem::path recorded_urls_file(const std::filesystem::path& home);

}  // namespace quorvel::test
