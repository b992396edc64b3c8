/*
 * Runs a program as a child process in a private home folder, keeps its output in a file there and
 * reports how it ended. The constructor builds the environment and forks, wait polls for the end
 * and collects the child, and kill_with and the destructor both rely on wait. pid_ is the shared
 * state: it is positive while there is a child to collect and -1 otherwise. The URL recorder puts
 * its files into the same data and config folders that the constructor names in the child's
 * environment.
 */
#include "host_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace quorvel::test {

HostProcess::HostProcess(const std::filesystem::path& executable, const std::filesystem::path& home,
                         const std::map<std::string, std::string>& extra_env) {
  std::filesystem::create_directories(home);
  stderr_file_ = home / "host-stderr.txt";
  // A restart on the same folder must not show the previous run's output to a reader that
  // looks before the child has opened the file.
  std::filesystem::remove(stderr_file_);
  std::map<std::string, std::string> env;
  // Goes through a map so that later settings replace inherited ones instead of adding a second
  // entry. Splitting at the first "=" keeps values that contain one: "A=b=c" gives "A" and "b=c".
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  env["HOME"] = home.string();
  env["XDG_CONFIG_HOME"] = (home / "config").string();
  env["XDG_DATA_HOME"] = (home / "data").string();
  env["XDG_CACHE_HOME"] = (home / "cache").string();
  env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1";
  env["NO_AT_BRIDGE"] = "1";
  // Applied last, so a test can override even the folders and settings above.
  for (const auto& [k, v] : extra_env) {
    if (v.empty()) {
      env.erase(k);
    } else {
      env[k] = v;
    }
  }
  std::vector<std::string> entries;
  for (const auto& [k, v] : env) entries.push_back(k + "=" + v);
  // The pointers refer to the strings in `entries`, so that vector must be complete first; growing
  // it later could move the strings.
  std::vector<char*> envp;
  for (auto& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  // All strings are prepared before the fork. If the parent has several threads, the child may
  // call only async-signal-safe functions until execve, and allocating memory is not one of them.
  const std::string program = executable.string();
  const std::string cwd = home.string();
  const std::string err = stderr_file_.string();

  // If fork fails, pid_ is -1; wait then returns nullopt and no signal is sent.
  pid_ = fork();
  if (pid_ == 0) {
    // _exit skips the exit handlers and stream buffers copied from the parent. Code 126 means the
    // folder could not be entered, 127 below that the program could not be started.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      // Both streams share one open file and its write position, so neither overwrites the other's
      // output.
      dup2(fd, STDERR_FILENO);
      dup2(fd, STDOUT_FILENO);
      close(fd);
    }
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
}

HostProcess::~HostProcess() {
  // A wait of zero still polls once, which collects a child that has already ended. Otherwise the
  // child is killed, and the blocking waitpid keeps it from staying behind as a zombie.
  if (pid_ > 0 && !wait(std::chrono::milliseconds(0))) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> HostProcess::kill_with(int signal, std::chrono::milliseconds timeout) {
  // The check matters: kill with -1 would signal every process the user may signal. For a child
  // already collected, wait returns the stored exit code.
  if (pid_ > 0) ::kill(pid_, signal);
  return wait(timeout);
}

std::optional<int> HostProcess::wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return exit_code_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The loop tests the deadline last, so there is at least one poll even with a timeout of zero.
  do {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Once collected, the process id may be given to another process, so it is forgotten at
      // once.
      pid_ = -1;
      // Death by a signal is reported as in a shell, as 128 plus its number: SIGKILL (9) gives
      // 137.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::string HostProcess::stderr_text() const {
  std::ifstream in(stderr_file_);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::filesystem::path recorded_urls_file(const std::filesystem::path& home) { return home / "opened.txt"; }

void install_url_recorder(const std::filesystem::path& home) {
  namespace fs = std::filesystem;
  const fs::path script = home / "record-url.sh";
  // The temporary stream is closed at the end of this statement, so the script is complete before
  // it is made executable. printf with '%s\n' writes the address as it is, even if it contains "%"
  // or a backslash.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << recorded_urls_file(home).string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  fs::create_directories(home / "data" / "applications");
  // The desktop entry makes the script known as an application, and "%u" hands it one address. The
  // entry in mimeapps.list below makes it the default for each scheme.
  std::ofstream(home / "data" / "applications" / "quorvel-test-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script.string() << " %u\n"
      << "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;"
         "x-scheme-handler/tel;x-scheme-handler/file;\nNoDisplay=true\n";
  fs::create_directories(home / "config");
  std::ofstream(home / "config" / "mimeapps.list") << "[Default Applications]\n"
                                                    << "x-scheme-handler/http=quorvel-test-browser.desktop\n"
                                                    << "x-scheme-handler/https=quorvel-test-browser.desktop\n"
                                                    << "x-scheme-handler/mailto=quorvel-test-browser.desktop\n"
                                                    << "x-scheme-handler/tel=quorvel-test-browser.desktop\n"
                                                    << "x-scheme-handler/file=quorvel-test-browser.desktop\n";
}

}  // namespace quorvel::test
