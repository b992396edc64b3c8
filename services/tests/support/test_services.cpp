/*
 * Starts the services in-process for a test and talks to them over loopback HTTP. Settings from
 * test_settings go into TestServices, whose constructor calls restart to build the running
 * instance, and the helpers ask that instance for its current ports on each call. The clock offset
 * and the settings outlive a restart, so a test can stop and start the services on the same data
 * folder. The free functions at the end turn raw answers into JSON or event lists that tests can
 * check.
 */
#include "support/test_services.hpp"

#include <chrono>
#include <cstdlib>

namespace quorvel::services::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "quorvel-services-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer itself, so pattern holds the real folder name only
  // after this call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path fixture(const std::string& relative) { return fs::path(QUORVEL_TEST_FIXTURES) / relative; }

Settings test_settings(const fs::path& data_dir) {
  Settings settings;
  settings.chat_port = 0;
  settings.object_store_port = 0;
  settings.speech.port = 0;
  settings.ui_port = 0;
  settings.prediction_port = 0;
  settings.inpaint_port = 0;
  // Small enough that the refusal of a giant picture needs only a 2000×2000 fixture.
  settings.inpaint_max_pixels = 1'000'000;
  settings.data_dir = data_dir.string();
  settings.seed_dir = fixture("seed").string();
  settings.ui_dir = fixture("ui").string();
  settings.catalog_file = fixture("agents.json").string();
  settings.knowledge_seed_dir = fixture("knowledge").string();
  settings.admin_users = {"admin"};
  settings.offline_pace = std::chrono::milliseconds(1);
  settings.threads = 16;
  settings.test_switches = true;
  // The cheapest Argon2id cost: the tests check accounts, not the strength of the hash.
  settings.password_operations = 1;
  settings.password_memory_kib = 8;
  return settings;
}

TestServices::TestServices(Settings settings) : settings_(std::move(settings)) { restart(); }

// Members go in reverse order, so services_ stops before the settings and the clock counter go. In
// ServicesTest, data_ is declared first and so its folder is removed only after the services are
// gone.
TestServices::~TestServices() = default;

// Ports may change here because the settings ask for port 0, so take a new client after each
// restart.
void TestServices::restart() {
  // The old instance must be gone before the new one starts on the same data folder. If the start
  // fails, services_ stays null.
  services_.reset();
  auto offset = clock_offset_holder_;
  auto base = system_clock();
  // Both lambdas share ownership of the counter and read it on each call, so advance_clock reaches
  // a running instance. Advancing by 60 adds 60 to the seconds and 60000 to the milliseconds.
  Clock clock{[base, offset] { return base.now_seconds() + offset->load(); },
              [base, offset] { return base.now_millis() + offset->load() * 1000; }};
  auto started = Services::start(settings_, clock);
  if (!started) throw std::runtime_error("services did not start: " + error_text(started.error()));
  services_ = std::move(started.value());
}

httplib::Client TestServices::chat() const { return httplib::Client("127.0.0.1", services_->chat_port()); }
httplib::Client TestServices::object_store() const {
  return httplib::Client("127.0.0.1", services_->object_store_port());
}
httplib::Client TestServices::ui() const { return httplib::Client("127.0.0.1", services_->ui_port()); }
httplib::Client TestServices::inpaint() const { return httplib::Client("127.0.0.1", services_->inpaint_port()); }

httplib::Result TestServices::request(const std::string& method, const std::string& path, const std::string& body,
                                      const std::string& token, const httplib::Headers& extra) const {
  auto client = chat();
  httplib::Headers headers = extra;
  if (!token.empty()) headers.emplace("X-Access-Token", token);
  const auto full = "/quorvel" + path;
  if (method == "GET") return client.Get(full, headers);
  if (method == "DELETE") return body.empty() ? client.Delete(full, headers) : client.Delete(full, headers, body, "application/json");
  if (method == "PUT") return client.Put(full, headers, body, "application/json");
  // Any method other than GET, DELETE or PUT is sent as POST.
  return client.Post(full, headers, body, "application/json");
}

std::string TestServices::sign_up(const std::string& username, const std::string& password) {
  const Json credentials{{"username", username}, {"password", password}};
  auto registered = request("POST", "/sys/user/register", credentials.dump());
  if (!registered || registered->status != 200) throw std::runtime_error("register failed for " + username);
  auto login = request("POST", "/sys/login", credentials.dump());
  // A login answer without a token string ends here in a JSON exception.
  return json_of(login)["result"]["token"].get<std::string>();
}

StreamReply TestServices::stream(const std::string& path, const std::string& body, const httplib::Headers& headers,
                                 int read_timeout_ms) const {
  auto client = chat();
  client.set_read_timeout(std::chrono::milliseconds(read_timeout_ms));
  StreamReply reply;
  httplib::Request req;
  req.method = "POST";
  req.path = "/quorvel" + path;
  req.headers = headers;
  req.body = body;
  req.set_header("Content-Type", "application/json");
  // Runs once the headers are in, before the body, so the status is kept even if the connection
  // breaks later.
  req.response_handler = [&](const httplib::Response& res) {
    reply.status = res.status;
    reply.content_type = res.get_header_value("Content-Type");
    reply.content_encoding = res.get_header_value("Content-Encoding");
    return true;
  };
  req.content_receiver = [&](const char* data, std::size_t length, std::uint64_t, std::uint64_t) {
    reply.body.append(data, length);
    return true;
  };
  const auto result = client.send(req);
  reply.broken = !result;
  return reply;
}

Json json_of(const httplib::Result& result) {
  if (!result) return Json::value_t::discarded;
  // With exceptions turned off, malformed text gives a discarded value, the same as a request
  // without an answer.
  return Json::parse(result->body, nullptr, false);
}

// A failed ASSERT leaves only this helper; the calling test goes on.
void expect_error(const httplib::Result& result, int status) {
  ASSERT_TRUE(result) << "no answer";
  EXPECT_EQ(result->status, status) << result->body;
  const auto body = json_of(result);
  ASSERT_TRUE(body.is_object()) << result->body;
  EXPECT_EQ(body["success"], false);
  EXPECT_EQ(body["code"], status);
  EXPECT_TRUE(body["message"].is_string() && !body["message"].get<std::string>().empty());
}

// For "data: a\n\ndata: b\n\n" the blocks start at 0 and 9 and give "a" and "b". A block that
// doesn't begin with "data: " is skipped, and an unterminated last block still counts.
std::vector<std::string> event_data(const std::string& body) {
  std::vector<std::string> events;
  std::size_t start = 0;
  while (start < body.size()) {
    auto end = body.find("\n\n", start);
    if (end == std::string::npos) end = body.size();
    const auto block = body.substr(start, end - start);
    if (block.rfind("data: ", 0) == 0) events.push_back(block.substr(6));
    start = end + 2;
  }
  return events;
}

}  // namespace quorvel::services::testing
