// Bad input on every JSON path: a clear status and envelope, the process keeps serving, and
// nothing stored is damaged.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "support/test_services.hpp"

namespace quorvel::services::testing {
namespace {

// Adds nothing to ServicesTest; it only groups these tests under their own name.
class GuardsTest : public ServicesTest {};

// The status of the answer to `request`, written whole in one go on a fresh connection; 0 when
// none came.
int raw_status(int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int status = 0;
  // A failed connection or a partly sent request leaves the status at 0, which no expected answer
  // equals.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
    // Zero-filled, with one byte held back from recv, so the text always ends in a zero for atoi.
    char answer[64] = {};
    // MSG_WAITALL waits for 63 bytes or the end of the connection, so the status line does not
    // arrive cut short. "HTTP/1.1 " takes 9 characters, so the code starts at offset 9 and atoi
    // stops at the space after it. An error from recv is -1 and fails the comparison.
    if (::recv(fd, answer, sizeof answer - 1, MSG_WAITALL) > 12) status = std::atoi(answer + 9);  // "HTTP/1.1 411"
  }
  ::close(fd);
  return status;
}

TEST_F(GuardsTest, bad_bodies_get_a_clear_error_and_leave_stored_data_intact) {
  const auto token = services_.sign_up("alice");
  // The bad requests below reuse these ids, so one that was partly applied would change a topic or
  // content that is read back at the end.
  services_.request("POST", "/api/chat/data/saveChatSession", R"({"id":"s1","topic":"kept"})", token);
  services_.request("POST", "/api/chat/data/saveChatMessage", R"({"id":"m1","sessionId":"s1","content":"kept"})", token);

  // The sizes matter. The million-level record is about two million bytes long and expects 400, so
  // the body limit must stay above that. The oversized topic alone is as long as the limit, so the
  // JSON around it takes the body over and gives 413.
  const struct {
    const char* what;
    const char* path;
    std::string body;
    int status;
  } cases[] = {
      {"malformed JSON", "/api/chat/data/saveChatSession", R"({"id": "s1", "topic": )", 400},
      {"a JSON list instead of an object", "/api/chat/data/saveChatSession", R"([{"id":"s1"}])", 400},
      {"session without id", "/api/chat/data/saveChatSession", R"({"topic":"x"})", 400},
      {"session id of the wrong type", "/api/chat/data/saveChatSession", R"({"id":17})", 400},
      {"empty session id", "/api/chat/data/saveChatSession", R"({"id":""})", 400},
      {"session id with a control character", "/api/chat/data/saveChatSession", "{\"id\":\"a\\u0001b\"}", 400},
      {"message without sessionId", "/api/chat/data/saveChatMessage", R"({"id":"m1"})", 400},
      {"message with a numeric sessionId", "/api/chat/data/saveChatMessage", R"({"id":"m1","sessionId":5})", 400},
      {"page size of the wrong type", "/api/chat/data/getChatMessages/", R"({"sessionId":"s1","pageSize":"15"})", 400},
      {"page size too large", "/api/chat/data/getChatMessages/", R"({"sessionId":"s1","pageSize":100000})", 400},
      {"agent without id", "/api/chat/data/agents", R"({"name":"x"})", 400},
      {"login without password", "/sys/login", R"({"username":"alice"})", 400},
      {"login with a numeric password", "/sys/login", R"({"username":"alice","password":123456})", 400},
      {"register with an empty body", "/sys/user/register", "", 400},
      {"a record nested a million levels deep", "/api/chat/data/saveChatSession",
       R"({"id":"s1","x":)" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "}", 400},
      {"a chat request nested too deeply", "/public/chat/gpt/v1/chat/completions",
       R"({"model":"m","messages":[{"role":"user","content":"hi"}],"x":)" + std::string(200, '[') +
           std::string(200, ']') + "}",
       400},
      {"oversized body", "/api/chat/data/saveChatSession",
       R"({"id":"s1","topic":")" + std::string(services_.settings().max_body_bytes, 'x') + R"("})", 413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The token is valid throughout, so each refusal comes from the body and not from a missing
    // sign-in.
    expect_error(services_.request("POST", c.path, c.body, token), c.status);
  }

  const auto sessions = json_of(services_.request("GET", "/api/chat/data/getChatSessions", "", token))["result"];
  // Still one session: no refused save added a second one.
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0]["topic"], "kept");
  const auto messages = json_of(services_.request("GET", "/api/chat/data/getChatMessages/s1", "", token))["result"];
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["content"], "kept");
}

TEST_F(GuardsTest, every_json_path_refuses_deep_nesting_by_naming_the_limit) {
  const auto token = services_.sign_up("alice");
  // The brackets balance, so the text is well-formed JSON and its depth is its only fault. The
  // cases put it in an extra field, in fields the service uses, and as the whole body.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  const struct {
    const char* path;
    std::string body;
  } cases[] = {
      {"/api/chat/data/saveChatSession", R"({"id":"s1","x":)" + deep + "}"},
      {"/public/chat/deleteImages", deep},
      {"/public/chat/gpt/v1/chat/completions", R"({"model":"m","messages":)" + deep + "}"},
      {"/public/share/conversations", R"({"title":"t","content":)" + deep + "}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto answer = services_.request("POST", c.path, c.body, token);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    // Other bad bodies give 400 too, so the text shows that depth was the reason. Only the first
    // 200 characters are printed on a failure.
    EXPECT_NE(answer->body.find("nested more than 100 levels"), std::string::npos) << answer->body.substr(0, 200);
  }
}

TEST_F(GuardsTest, unknown_paths_and_ids_answer_not_found_in_the_envelope) {
  const auto token = services_.sign_up("alice");
  // Sent without a token: an unknown path is 404, not 401. The deletions below carry one, so their
  // 404 is about the id.
  expect_error(services_.request("GET", "/no/such/path"), 404);
  expect_error(services_.request("DELETE", "/api/chat/data/deleteChatSession/never-made", "", token), 404);
  expect_error(services_.request("DELETE", "/api/chat/data/agents/never-made", "", token), 404);
  expect_error(services_.request("DELETE", "/api/chat/data/deleteChatAssistant/never-made", "", token), 404);
}

TEST_F(GuardsTest, ids_that_look_like_sql_are_plain_ids) {
  const auto token = services_.sign_up("alice");
  // Pasted into the text of a query, the quote would close the string and the OR would match every
  // row, so the deletion would take "victim" as well.
  const std::string sneaky = "x' OR '1'='1";
  services_.request("POST", "/api/chat/data/saveChatSession", R"({"id":"victim"})", token);
  services_.request("POST", "/api/chat/data/saveChatSession", Json{{"id", sneaky}}.dump(), token);
  // The id is escaped for the URL, with %20 for each space, and must decode to the very text that
  // was saved.
  auto removed = services_.request("DELETE", "/api/chat/data/deleteChatSession/x'%20OR%20'1'='1", "", token);
  EXPECT_EQ(json_of(removed)["success"], true);
  const auto sessions = json_of(services_.request("GET", "/api/chat/data/getChatSessions", "", token))["result"];
  // One session left means the deletion matched its own row and no other.
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0]["id"], "victim");
}

TEST(BodyLimitTest, a_body_over_the_limit_is_refused_however_it_is_sent) {
  TempDir data;
  auto settings = test_settings(data.path());
  // The limit is 65,536 bytes and the topic below is 1,048,576, sixteen times as much, while the
  // sign-up still fits easily.
  settings.max_body_bytes = 64 * 1024;
  TestServices services(settings);
  const std::string topic(1u << 20, 'x');
  const std::string body = R"({"id":"s1","topic":")" + topic + R"("})";
  const auto token = services.sign_up("alice");
  const httplib::Headers auth{{"X-Access-Token", token}};
  // The clients used below are plain HTTP clients, so the path carries the /quorvel prefix that
  // the other tests leave to request().
  const std::string path = "/quorvel/api/chat/data/saveChatSession";

  auto plain = services.chat();
  const auto whole = plain.Post(path, auth, body, "application/json");
  // A chunked body is refused whatever its size, before it is read. It goes out in one write
  // with its headers, so it has all arrived when the refusal closes the connection: a client
  // still writing then gets a reset instead of the answer.
  const auto chunked_status = raw_status(
      services.services().chat_port(),
      "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Access-Token: " + token +
          "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
          "14\r\n{\"question\":\"small\"}\r\n0\r\n\r\n");
  // The chunk length 14 is hexadecimal, 20 bytes, which is far below the limit. So 411 answers the
  // missing Content-Length, not the size.
  EXPECT_EQ(chunked_status, 411);
  auto gzip_client = services.chat();
  gzip_client.set_compress(true);  // a megabyte of 'x' travels as about a kilobyte
  // At about a kilobyte the compressed body passes a check of the stated length, so it has to be
  // refused for its encoding.
  const auto compressed = gzip_client.Post(path, auth, body, "application/json");

  // The HTTP library bounds only a stated length; a chunked or compressed body it would
  // collect whole, so both are refused before they are read.
  const struct {
    const char* how;
    // A reference, because a Result owns its response and cannot be copied; both answers outlive
    // the table.
    const httplib::Result& answer;
    int status;
  } cases[] = {{"whole", whole, 413}, {"gzip", compressed, 415}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    expect_error(c.answer, c.status);
  }
  // None of the three requests may have left a session behind.
  EXPECT_EQ(json_of(services.request("GET", "/api/chat/data/getChatSessions", "", token))["result"], Json::array());
}

TEST_F(GuardsTest, a_connection_dropped_mid_request_does_not_stop_the_service) {
  {
    httplib::Client client("127.0.0.1", services_.services().chat_port());
    // The client gives up after 50 ms instead of waiting for an answer, and the end of the block
    // closes its connection before the next request.
    client.set_read_timeout(std::chrono::milliseconds(50));
    // Announces more bytes than it sends, then gives up.
    httplib::Headers headers{{"Content-Length", "1000"}};
    (void)client.Post("/quorvel/sys/login", headers, "{\"username\":", "application/json");
  }
  EXPECT_EQ(json_of(services_.request("GET", "/public/agents"))["success"], true);
}

}  // namespace
}  // namespace quorvel::services::testing

namespace quorvel::services::testing {
namespace {

// Damaged files in the data folder stop the start with a reason and are left for inspection.
TEST(DamagedDataTest, a_damaged_database_or_signing_key_stops_the_start_and_is_kept) {
  // Neither content can be valid: 4096 letters without a database header, and a key of only five
  // bytes.
  const struct {
    const char* file;
    std::string content;
  } cases[] = {{"services.sqlite3", std::string(4096, 'x')}, {"signing.key", "short"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir data;
    { std::ofstream(data.path() / c.file, std::ios::binary) << c.content; }
    // Calls start directly because a refusal comes back as a value that can be examined, error
    // text included.
    auto started = Services::start(test_settings(data.path()));
    ASSERT_FALSE(started);
    EXPECT_FALSE(error_text(started.error()).empty());
    std::ifstream in(data.path() / c.file, std::ios::binary);
    // Compared byte for byte: the service must not replace a damaged file with a new one, which
    // would lose the data or the key for good.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.content);
  }
}

}  // namespace
}  // namespace quorvel::services::testing
