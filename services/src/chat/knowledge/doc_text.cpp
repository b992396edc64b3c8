// .doc (Word 97-2003) through Debian's antiword, else catdoc: each run as a child process with
// an argument list (no shell), its output read through a pipe, killed when it runs too long.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "chat/knowledge/extract.hpp"

// POSIX leaves this declaration to the program. It is passed on so that the converter runs with
// the service's own environment.
extern char** environ;

namespace quorvel::services {

namespace {

// An exit status of -1 means that the child did not end by itself, for example because it was
// killed.
struct RunResult {
  int exit_status = -1;
  bool timed_out = false;
  std::string output;
};

Result<RunResult> run_converter(const std::vector<std::string>& args, std::chrono::seconds timeout,
                                std::size_t max_output) {
  int out_pipe[2];
  // Close-on-exec keeps both pipe ends out of the converter; the copy made on its standard output
  // does not carry the flag and stays open. The parent must close its own write end after the
  // spawn, or reading would never reach the end.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return Error{ErrorKind::Internal, "cannot make a pipe"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  // The argument array must end with a null pointer. The pointers lead into args, which has to
  // stay alive until the spawn.
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  if (spawned != 0) {
    ::close(out_pipe[0]);
    return Error{ErrorKind::Unavailable, args[0] + " is not installed"};
  }
  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The size is tested before each read, so the output can pass the limit by up to one buffer of
    // 65536 bytes. Less than one millisecond left is rounded to 0 and counts as expired.
    if (left.count() <= 0 || result.output.size() > max_output) {
      result.timed_out = left.count() <= 0;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fd{out_pipe[0], POLLIN, 0};
    // Nothing to read, or a wait broken by a signal: go round again, where the deadline is checked
    // anew.
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    const auto n = ::read(out_pipe[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out_pipe[0]);
  // A killed child is waited for too, as it would otherwise remain a zombie.
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (result.output.size() > max_output) return Error{ErrorKind::PayloadTooLarge, "the document holds too much text"};
  return result;
}

}  // namespace

Result<std::string> doc_text(const std::filesystem::path& file, const ExtractOptions& options) {
  // "-w 0" keeps paragraphs on one line; catdoc is the fallback for files antiword refuses
  // (some Word 6/95 files).
  const std::vector<std::vector<std::string>> converters{
      {"antiword", "-m", "UTF-8.txt", "-w", "0", "--", file.string()},
      {"catdoc", "-d", "utf-8", "-w", "--", file.string()},
  };
  // Stays the answer when both converters run but fail or print nothing. A converter that cannot
  // start or prints too much puts its own error here, and the next is still tried; a timeout ends
  // the attempt at once.
  Error last{ErrorKind::InvalidValue, "the .doc file is damaged or not a Word document"};
  for (const auto& args : converters) {
    auto run = run_converter(args, options.timeout, options.max_text_bytes);
    if (!run) {
      last = run.error();
      continue;
    }
    if (run.value().timed_out) return Error{ErrorKind::Unavailable, "reading the .doc file took too long"};
    if (run.value().exit_status == 0 && !run.value().output.empty()) {
      options.progress(100);
      return decode_plain_text(run.value().output);
    }
  }
  return last;
}

}  // namespace quorvel::services
