// Three chat-service instances on one PostgreSQL behind nginx, as a deployment runs them: what
// one instance writes, the others read (accounts, sign-in tokens, messages, shares, comments,
// knowledge bases), and when one instance dies in the middle of writes, every write it
// acknowledged is kept and the other two go on answering.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "support/test_services.hpp"

// POSIX expects the program itself to declare this variable. The Process constructor walks it to
// build the environment it hands to a child.
extern char** environ;

namespace quorvel::services::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Lets the kernel choose the port: a bind to port 0 takes a free one, getsockname reads back
// which, and closing the socket frees the number for a child process to bind. Callers start that
// child right after asking.
int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroing the struct leaves sin_port at 0, which is what asks the kernel to pick a port.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // The port comes back in network byte order. Port 8080 is the bytes 1F 90, which a little-endian
  // machine would read as 36895 without ntohs.
  return ntohs(address.sin_port);
}

// A child process whose output goes to a file; stopped with `stop_signal` when it is dropped
// (nginx needs TERM: killing its master leaves the worker holding the port).
class Process {
public:
  // Starts argv[0] at once, with no PATH search, so it must be a path to the program. The child
  // gets this process's environment without its QUORVEL_ variables, plus the entries of `env`. A
  // failed start throws, so a constructed Process has a child to stop.
  Process(std::vector<std::string> argv, const std::map<std::string, std::string>& env, const fs::path& log,
          int stop_signal = SIGKILL)
      : stop_signal_(stop_signal) {
    std::vector<std::string> env_text;
    // Dropping inherited QUORVEL_ variables keeps settings of the test run, such as
    // QUORVEL_TEST_POSTGRES, from reaching the child. What it sees under that prefix is just what
    // the test passes in `env`.
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string(*e).rfind("QUORVEL_", 0) != 0) env_text.emplace_back(*e);
    }
    for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
    std::vector<char*> envp;
    // The pointers are taken after env_text has its last entry: a later push_back could move the
    // strings and leave them dangling. env_text and argv both live until posix_spawn has returned.
    for (auto& entry : env_text) envp.push_back(entry.data());
    // posix_spawn gets no length for either array and reads up to the null pointer, here and in
    // args below.
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // File actions run in the order they were added, so stdout already points at the log when
    // stderr is made a copy of it. Both streams end up in the one file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // posix_spawn returns an error number instead of setting errno, hence the comparison with 0
    // below.
    const int spawned = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  // Two copies would hold the same pid and both signal and reap it, so copying is off and the
  // fixture keeps its processes behind unique_ptr.
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() { kill(stop_signal_); }

  // Sends the signal and blocks until the child has ended, which also reaps it. The test calls
  // this in mid-run with the default SIGKILL, which gives an instance no chance to finish its
  // work; the destructor passes stop_signal_ instead.
  void kill(int signal = SIGKILL) {
    // Makes a second call harmless, as when the destructor runs after the test has killed an
    // instance. It also keeps pid 0 away from ::kill, which would signal the test's whole process
    // group.
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

private:
  int stop_signal_;
  pid_t pid_ = 0;
};

// One probe, sent without a token. A refused connection, a timeout and any status but 200 all
// count as not answering, so the same check serves a starting instance and the balancer, whose
// error page for a dead upstream is not a 200.
bool answers(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(1s);
  auto reply = client.Get("/quorvel/public/share/conversations");
  return reply && reply->status == 200;
}

// Polls every 100 ms for up to a minute. The deadline is looked at only after a failed probe, so
// at least one probe is made, and running out of time throws with the text of the log, which puts
// the child's own output into the test report.
void wait_until_answering(int port, const fs::path& log) {
  // The steady clock is not moved by changes to the system time, so the wait keeps its length.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!answers(port)) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::ifstream in(log);
      throw std::runtime_error("nothing answers on port " + std::to_string(port) + "; log:\n" +
                               std::string(std::istreambuf_iterator<char>(in), {}));
    }
    std::this_thread::sleep_for(100ms);
  }
}

// Each test gets its own three instances and balancer. Members are destroyed in reverse order:
// nginx stops first, then the instances, and dir_, which holds their logs and data, goes last.
class ClusterTest : public ::testing::Test {
protected:
  // Starts the instances, then the balancer over them. A failed ASSERT here or an exception keeps
  // the test body from running.
  void SetUp() override {
    const auto url = postgres_test_url();
    ASSERT_FALSE(url.empty()) << "this suite needs QUORVEL_TEST_POSTGRES (run it through ctest)";
    ASSERT_TRUE(fs::exists(QUORVEL_NGINX)) << QUORVEL_NGINX << " is missing: apt-get install -y nginx";
    for (int i = 0; i < 3; ++i) {
      // ports_[i] and instances_[i] belong to the same instance. The test relies on this when it
      // kills instances_[1] and then reads from ports_[0] and ports_[2].
      ports_.push_back(free_port());
      const auto log = dir_.path() / ("instance" + std::to_string(i) + ".log");
      // One data folder for all: the instances share the object store's files and signing key,
      // as they would share an S3 bucket and a key setting.
      instances_.push_back(std::make_unique<Process>(
          std::vector<std::string>{QUORVEL_SERVICES_EXE},
          std::map<std::string, std::string>{{"QUORVEL_DATABASE_URL", url},
                                             {"QUORVEL_CHAT_PORT", std::to_string(ports_[i])},
                                             {"QUORVEL_OBJECT_STORE_PORT", "0"},
                                             {"QUORVEL_UI_PORT", "0"},
                                             {"QUORVEL_PREDICTION_PORT", "0"},
                                             {"QUORVEL_INPAINT_PORT", "0"},
                                             {"QUORVEL_SPEECH_PORT", "0"},
                                             {"QUORVEL_DATA_DIR", (dir_.path() / "data").string()},
                                             {"QUORVEL_SEED_DIR", fixture("seed").string()},
                                             {"QUORVEL_UI_DIR", fixture("ui").string()},
                                             {"QUORVEL_CATALOG_FILE", fixture("agents.json").string()},
                                             {"QUORVEL_KNOWLEDGE_SEED_DIR", fixture("knowledge").string()},
                                             {"QUORVEL_OFFLINE_PACE_MS", "1"},
                                             {"QUORVEL_THREADS", "16"},
                                             {"QUORVEL_PASSWORD_OPS", "1"},
                                             {"QUORVEL_PASSWORD_MEMORY_KIB", "8"}},
          log));
      // The first one makes the shared signing key; the others start once it is there.
      if (i == 0) wait_until_answering(ports_[0], log);
    }
    // The second and third instances were started without waiting, so they come up side by side
    // and are waited for here. All three must answer before nginx starts, since one failed attempt
    // makes it skip a server for 30 seconds.
    for (int i = 1; i < 3; ++i) wait_until_answering(ports_[i], dir_.path() / ("instance" + std::to_string(i) + ".log"));
    start_nginx();
  }

  // Writes a complete configuration under dir_ and runs nginx from it, so that it uses none of the
  // machine's own nginx settings or folders. It needs ports_ filled, because the upstream list is
  // built from it.
  void start_nginx() {
    balancer_port_ = free_port();
    const auto root = dir_.path() / "nginx";
    fs::create_directories(root / "temp");
    // As root, nginx's workers run as "nobody", which must reach its temporary folders.
    fs::permissions(dir_.path(), fs::perms::all, fs::perm_options::add);
    fs::permissions(root / "temp", fs::perms::all, fs::perm_options::add);
    std::ofstream conf(root / "nginx.conf");
    // With "daemon off" nginx stays in the foreground and the spawned pid is its master process.
    // Otherwise that process would exit at once and Process would have nothing to send TERM to.
    conf << "daemon off;\nworker_processes 1;\npid " << (root / "nginx.pid").string() << ";\n"
         << "error_log " << (root / "error.log").string() << " warn;\n"
         << "events { worker_connections 512; }\nhttp {\n  access_log off;\n";
    // nginx sets up each of these folders at start, even for modules this configuration does not
    // use, and the built-in locations may not be writable for the user running the tests.
    for (const auto* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
      conf << "  " << kind << "_temp_path " << (root / "temp" / kind).string() << ";\n";
    }
    conf << "  upstream chat {\n";
    // A single failed attempt takes a server out of rotation for 30 seconds, longer than the part
    // of the test that follows the kill is meant to last, so the dead instance is not tried again
    // and again.
    for (const int port : ports_) conf << "    server 127.0.0.1:" << port << " max_fails=1 fail_timeout=30s;\n";
    // A request that fails on one server is passed to the next. nginx does not do this by default
    // for a POST it has already sent on, so a write cut off by the kill comes back as an error and
    // the writer does not count it. Buffering is off so that streamed replies pass through as they
    // are produced.
    conf << "  }\n  server {\n    listen 127.0.0.1:" << balancer_port_ << ";\n    client_max_body_size 16m;\n"
         << "    location / {\n      proxy_pass http://chat;\n      proxy_http_version 1.1;\n"
         << "      proxy_set_header Connection \"\";\n      proxy_buffering off;\n"
         << "      proxy_next_upstream error timeout;\n      proxy_connect_timeout 2s;\n    }\n  }\n}\n";
    // Flushes the file to disk before nginx is started and reads it.
    conf.close();
    // "-e" names the error log on the command line because nginx opens one before it has read the
    // configuration. SIGTERM makes the master stop its worker too.
    nginx_ = std::make_unique<Process>(
        std::vector<std::string>{QUORVEL_NGINX, "-p", root.string(), "-e", (root / "error.log").string(), "-c",
                                 (root / "nginx.conf").string()},
        std::map<std::string, std::string>{}, root / "stdout.log", SIGTERM);
    wait_until_answering(balancer_port_, root / "error.log");
  }

  // Sends one request with a client of its own, so the writer threads can call it at the same time
  // without sharing a connection. A GET ignores `body`, and an empty token sends no token header.
  // The result is empty when no answer came, so test it before use.
  httplib::Result call(int port, const std::string& method, const std::string& path, const std::string& body = "",
                       const std::string& token = "") {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30s);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("X-Access-Token", token);
    const auto full = "/quorvel" + path;
    if (method == "GET") return client.Get(full, headers);
    return client.Post(full, headers, body, "application/json");
  }
  // For calls that must succeed with JSON. A failure is recorded with EXPECT, since ASSERT cannot
  // be used in a function that returns a value, and so the test goes on after it.
  Json ok(int port, const std::string& method, const std::string& path, const Json& body = nullptr,
          const std::string& token = "") {
    auto reply = call(port, method, path, body.is_null() ? "" : body.dump(), token);
    EXPECT_TRUE(reply && reply->status == 200) << path << " on " << port << ": " << (reply ? reply->body : "no answer");
    return json_of(reply);
  }

  // Keeps the order of the list, so comparing with a vector also checks the order in which the
  // messages come back. An item without an id gives an empty string.
  static std::vector<std::string> ids(const Json& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item.value("id", ""));
    return out;
  }

  TempDir dir_;
  std::vector<int> ports_;
  std::vector<std::unique_ptr<Process>> instances_;
  int balancer_port_ = 0;
  std::unique_ptr<Process> nginx_;
};

TEST_F(ClusterTest, what_one_instance_writes_the_others_read_and_a_killed_one_loses_no_acknowledged_write) {
  const auto [a, b, c] = std::tuple{ports_[0], ports_[1], ports_[2]};
  const Json credentials{{"username", "alice"}, {"password", "password1"}};
  ok(a, "POST", "/sys/user/register", credentials);
  // The account was made on the first instance and the token comes from the second. The calls
  // below use that one token on all three.
  const auto token = ok(b, "POST", "/sys/login", credentials)["result"]["token"].get<std::string>();

  // Sign in on one, save on another, read on the third.
  ok(c, "POST", "/api/chat/data/saveChatSession", Json{{"id", "s1"}, {"topic", "跨实例"}}, token);
  for (const auto* id : {"m1", "m2"}) {
    ok(a, "POST", "/api/chat/data/saveChatMessage", Json{{"id", id}, {"sessionId", "s1"}, {"content", id}}, token);
  }
  EXPECT_EQ(ids(ok(b, "GET", "/api/chat/data/getChatMessages/s1", nullptr, token)["result"]),
            (std::vector<std::string>{"m1", "m2"}));
  EXPECT_EQ(ids(ok(c, "GET", "/api/chat/data/getChatSessions", nullptr, token)["result"]),
            (std::vector<std::string>{"s1"}));

  // Publish a share on one, comment on another, read it with its counts on the third.
  const Json items = Json::array({Json{{"from", "human"}, {"value", "问题"}}, Json{{"from", "gpt"}, {"value", "回答"}}});
  const auto share =
      ok(a, "POST", "/public/share/conversations", Json{{"avatar", nullptr}, {"title", "分享"}, {"content", {{"items", items}}}});
  const auto id = share.value("id", "");
  // The id becomes part of the paths below, so there is no point in going on without one.
  ASSERT_FALSE(id.empty()) << share.dump();
  ok(b, "POST", "/api/share/conversations/" + id + "/comments", Json{{"content", "来自另一个实例"}, {"position", 1}}, token);
  const auto comments = ok(c, "GET", "/public/share/conversations/" + id + "/comments");
  // An ASSERT, because the next line reads the first element.
  ASSERT_EQ(comments.size(), 1u) << comments.dump();
  EXPECT_EQ(comments[0]["content"], "来自另一个实例");

  // Make a knowledge base and index a document on one, ask the knowledge chat on another.
  ok(a, "POST", "/api/document/saveBase", Json{{"id", "garden"}, {"name", "花园"}}, token);
  // Sent without the call() helper, because the body is the bare object name as text/plain and not
  // JSON.
  httplib::Client signer("127.0.0.1", a);
  auto signature = signer.Post("/quorvel/storage/getPostUrlSignature", httplib::Headers{{"X-Access-Token", token}},
                               "upload/garden.md", "text/plain");
  ASSERT_TRUE(signature && signature->status == 200) << (signature ? signature->body : "no answer");
  const auto upload_url = json_of(signature)["result"]["url"].get<std::string>();
  const auto origin_end = upload_url.find('/', 8);
  httplib::Client objects(upload_url.substr(0, origin_end));
  auto stored = objects.Put(upload_url.substr(origin_end),
                            "# Garden\n\nTomatoes need at least six hours of direct sun every day.\n\n"
                            "番茄的最佳播种时间是春季最后一次霜冻之后。\n",
                            "application/octet-stream");
  ASSERT_TRUE(stored && stored->status == 200);
  ok(b, "POST", "/api/document/saveDocument",
     Json{{"id", "doc1"}, {"name", "garden.md"}, {"type", "md"}, {"path", "upload/garden.md"}, {"baseId", "garden"},
          {"size", 1}, {"status", "uploaded"}, {"updateAt", "2026-12-18T10:00:00.000Z"}},
     token);
  // Uses call() and not ok(), because the reply is searched as text for the [DONE] marker and not
  // parsed as JSON. The status alone would not show that indexing ran to its end.
  auto indexed = call(b, "POST", "/api/document/indexDocument",
                      Json{{"baseId", "garden"}, {"documentId", "doc1"}, {"path", "x"}}.dump(), token);
  ASSERT_TRUE(indexed && indexed->status == 200);
  ASSERT_NE(indexed->body.find("[DONE]"), std::string::npos) << indexed->body;
  const Json question{{"messages", Json::array({Json{{"role", "user"}, {"content", "番茄 播种时间"}}})},
                      {"baseId", "garden"}, {"stream", false}, {"model", "qwen-turbo"}, {"provider", "LangChain"}};
  const auto answer = ok(c, "POST", "/public/chat/gpt/invoke/v1/chat/completions", question, token);
  // The word looked for stands in the uploaded text but not in the question, so an answer that
  // merely repeats the question does not pass.
  EXPECT_NE(answer.value("content", "").find("霜冻"), std::string::npos) << answer.dump();

  // Writers through the balancer while one instance is killed: every acknowledged write stays.
  std::atomic<bool> writing{true};
  // Guards `acknowledged`, which all four writers insert into. The main thread reads it without
  // the lock, but only after joining them.
  std::mutex mutex;
  std::set<std::string> acknowledged;
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    // `w` is copied because the loop goes on changing it. The rest is captured by reference, which
    // holds because the threads are joined before the test ends.
    writers.emplace_back([&, w] {
      for (int n = 0; writing; ++n) {
        // Ids such as "w2-17" differ between writers and between rounds, so each stored message
        // can be traced to one request.
        const auto message_id = "w" + std::to_string(w) + "-" + std::to_string(n);
        auto reply = call(balancer_port_, "POST", "/api/chat/data/saveChatMessage",
                          Json{{"id", message_id}, {"sessionId", "load"}, {"content", message_id}}.dump(), token);
        // Only a 200 with success set counts as acknowledged. A write that got an error or no
        // answer may or may not have been stored, and the test makes no claim about it.
        if (reply && reply->status == 200 && json_of(reply).value("success", false)) {
          std::lock_guard<std::mutex> guard(mutex);
          acknowledged.insert(message_id);
        }
      }
    });
  }
  std::this_thread::sleep_for(1500ms);
  // This is instance `b`. The writers have been running for 1.5 seconds and go on for as long
  // again, so there are writes before, during and after its end.
  instances_[1]->kill();
  std::this_thread::sleep_for(1500ms);
  writing = false;
  for (auto& writer : writers) writer.join();
  // Without a fair number of writes the check below would pass while proving little.
  ASSERT_GT(acknowledged.size(), 20u);

  // Each survivor is asked directly and not through the balancer, so both are shown to have the
  // complete set.
  for (const int survivor : {a, c}) {
    const auto stored_ids = ids(ok(survivor, "GET", "/api/chat/data/getChatMessages/load", nullptr, token)["result"]);
    const std::set<std::string> kept(stored_ids.begin(), stored_ids.end());
    // The check goes one way: stored messages that were not acknowledged are allowed.
    for (const auto& written : acknowledged) EXPECT_TRUE(kept.count(written)) << written << " was acknowledged but is gone";
  }
  // The balancer keeps answering from the two that are left.
  for (int i = 0; i < 12; ++i) {
    auto reply = call(balancer_port_, "GET", "/api/chat/data/getChatSessions", "", token);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200) << reply->body;
  }
}

}  // namespace
}  // namespace quorvel::services::testing
