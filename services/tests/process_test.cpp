// The executable as scripts/run.sh starts it: settings and listeners printed, port 0 honoured,
// a clean stop on SIGINT and SIGTERM, and a clear refusal of bad settings.
#include <gtest/gtest.h>
#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <regex>

#include "support/test_services.hpp"

// Starts the services executable as a child process and judges it from outside, by its printed
// lines, its exit status and its answers on real ports. Child merges stdout and stderr into one
// pipe; read_some moves bytes from it into a buffer, which wait_for_line cuts into lines and
// searches. stop sends a signal and leaves the reaping to wait_exit, which then drains the pipe,
// so all_output is complete only after the child has exited.
extern char** environ;

namespace quorvel::services::testing {
namespace {

// The executable running as a child with the given extra environment, its output captured.
class Child {
public:
  explicit Child(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      // Inherited QUORVEL_ settings are dropped, so a developer's own shell cannot change the
      // result; rfind at position 0 is a prefix test.
      if (entry.rfind("QUORVEL_", 0) != 0) env_text.push_back(entry);
    }
    for (const auto& [name, value] : extra) env_text.push_back(name + "=" + value);
    std::vector<char*> envp;
    // The pointers refer into the strings of env_text, so that vector must be complete first: a
    // later push_back could move the strings and leave envp dangling.
    for (auto& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(QUORVEL_SERVICES_EXE), nullptr};
    if (posix_spawn(&pid_, QUORVEL_SERVICES_EXE, &actions, nullptr, argv, envp.data()) != 0) {
      throw std::runtime_error("cannot start " QUORVEL_SERVICES_EXE);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent has just closed its write end; were it still open, read would not report end of
    // file after the child is gone.
    fd_ = out[0];
  }

  ~Child() {
    // A reaped pid may already belong to another process, so it gets no signal. A test that
    // returns early on a failed ASSERT arrives here with the child still running.
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(fd_);
  }

  // Reads output until `pattern` matches a line or 10 s pass.
  std::optional<std::smatch> wait_for_line(const std::regex& pattern) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      std::size_t start = 0;
      // Whole lines move to lines_ and an unfinished tail stays for the next read: "a\nlist" gives
      // the line "a" and keeps "list".
      for (std::size_t end; (end = output_.find('\n', start)) != std::string::npos; start = end + 1) {
        lines_.push_back(output_.substr(start, end - start));
      }
      output_.erase(0, start);
      for (; scanned_ < lines_.size(); ++scanned_) {
        std::smatch match;
        if (std::regex_search(lines_[scanned_], match, pattern)) {
          // Counted here because the return skips the loop's own increment; otherwise the next
          // call would find this line again.
          ++scanned_;
          // The match holds iterators into a string in lines_, so the caller takes its captures
          // before the next call can grow that vector.
          return match;
        }
      }
      if (!read_some(deadline)) return std::nullopt;
    }
  }

  // Sends the signal and waits for the exit status (-1 when it does not exit within 10 s).
  int stop(int signal) {
    ::kill(pid_, signal);
    return wait_exit();
  }

  // Polls every 10 ms, up to 1000 times. On -1 the child is still unreaped and the destructor
  // kills it.
  int wait_exit() {
    for (int i = 0; i < 1000; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        // Output written just before the exit may still be in the pipe; reading goes on until end
        // of file or 100 ms of silence.
        while (read_some(std::chrono::steady_clock::now() + std::chrono::milliseconds(100))) {
        }
        // Death by a signal maps to 128 plus its number, as shells do, so SIGKILL gives 137 and
        // cannot pass for a clean 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  std::string all_output() const {
    std::string text;
    for (const auto& line : lines_) text += line + "\n";
    return text + output_;
  }

private:
  // poll bounds the wait, so read is called only once there is something to report. False covers
  // time-out, error and end of file alike.
  bool read_some(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{fd_, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const auto n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  bool exited_ = false;
  std::string output_;
  std::vector<std::string> lines_;
  std::size_t scanned_ = 0;
};

std::map<std::string, std::string> port_zero_env(const TempDir& data) {
  return {{"QUORVEL_DATA_DIR", data.path().string()},
          {"QUORVEL_CHAT_PORT", "0"},
          {"QUORVEL_OBJECT_STORE_PORT", "0"},
          {"QUORVEL_UI_PORT", "0"},
          {"QUORVEL_PREDICTION_PORT", "0"},
          {"QUORVEL_INPAINT_PORT", "0"},
          {"QUORVEL_SPEECH_PORT", "0"},
          {"QUORVEL_SEED_DIR", fixture("seed").string()},
          {"QUORVEL_UPSTREAM_KEY", "sk-must-not-be-printed"}};
}

TEST(ProcessTest, prints_settings_and_one_line_per_listener_then_stops_cleanly_on_each_signal) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    TempDir data;
    Child child(port_zero_env(data));
    // The scheme group is non-capturing, which keeps the port as capture 2.
    const std::regex listening(R"(^listening (chat|object-store|ui|prediction|inpaint|speech) (?:http|ws)://127\.0\.0\.1:(\d+)(/quorvel|/api/v1|/ws/v1)?$)");
    std::map<std::string, int> ports;
    for (int i = 0; i < 6; ++i) {
      auto line = child.wait_for_line(listening);
      ASSERT_TRUE(line) << child.all_output();
      ports[(*line)[1]] = std::stoi((*line)[2]);
    }
    // The map is keyed by name, so a listener printed twice would leave fewer than six entries.
    ASSERT_EQ(ports.size(), 6u);
    for (const auto& [name, port] : ports) EXPECT_GT(port, 0) << name;

    httplib::Client chat("127.0.0.1", ports["chat"]);
    auto agents = chat.Get("/quorvel/public/agents");
    ASSERT_TRUE(agents);
    EXPECT_EQ(agents->status, 200);
    httplib::Client store("127.0.0.1", ports["object-store"]);
    EXPECT_EQ(store.Get("/avatars/fixture.png")->status, 200);

    EXPECT_EQ(child.stop(signal), 0);
    const auto output = child.all_output();
    EXPECT_NE(output.find("QUORVEL_DATA_DIR = " + data.path().string()), std::string::npos);
    EXPECT_NE(output.find("QUORVEL_UPSTREAM_KEY = (set)"), std::string::npos);
    EXPECT_EQ(output.find("sk-must-not-be-printed"), std::string::npos);
    EXPECT_NE(output.find("stopped"), std::string::npos);
  }
}

TEST(ProcessTest, a_bad_setting_stops_the_start_with_the_variable_named) {
  TempDir data;
  auto env = port_zero_env(data);
  env["QUORVEL_CHAT_PORT"] = "not-a-port";
  Child child(env);
  // Status 2 marks a bad setting; the next test expects 1 for a port in use.
  EXPECT_EQ(child.wait_exit(), 2);
  EXPECT_NE(child.all_output().find("QUORVEL_CHAT_PORT"), std::string::npos);
}

TEST(ProcessTest, a_port_in_use_is_reported_and_the_second_copy_exits) {
  TempDir data;
  // A socket that is already listening, as another copy of the services would be.
  const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, so the kernel picks a free one and getsockname reads it back.
  ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(blocker, 1), 0);
  socklen_t length = sizeof address;
  ::getsockname(blocker, reinterpret_cast<sockaddr*>(&address), &length);
  const int taken = ntohs(address.sin_port);
  auto env = port_zero_env(data);
  env["QUORVEL_CHAT_PORT"] = std::to_string(taken);
  Child child(env);
  EXPECT_EQ(child.wait_exit(), 1);
  EXPECT_NE(child.all_output().find(std::to_string(taken)), std::string::npos);
  ::close(blocker);
}

}  // namespace
}  // namespace quorvel::services::testing
