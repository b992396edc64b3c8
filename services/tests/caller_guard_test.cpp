// Only the product's own pages and local programs may call the services: a foreign Origin, a Host
// that is not the listener's (DNS rebinding) and a JSON body sent as another type are refused on
// every listener, and no value signed for one purpose verifies as another.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <set>

#include "core/caller_guard.hpp"
#include "core/object_signer.hpp"
#include "core/speech_tokens.hpp"
#include "support/test_services.hpp"

namespace quorvel::services::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

// Scheme and host become lower case, path and query are dropped, and the default ports (80 for
// http, 443 for https) disappear while others stay. An empty string stands for "no origin",
// expected for a missing scheme, an empty host, user info before the host, a blank in the host and
// a port above 65535.
TEST(CallerGuardRulesTest, origins_are_normalised_and_malformed_ones_have_none) {
  const struct {
    const char* url;
    const char* origin;
  } cases[] = {
      {"https://quorvel.example/", "https://quorvel.example"},
      {"HTTP://LocalHost:3003/chat?x=1", "http://localhost:3003"},
      {"http://127.0.0.1:80/", "http://127.0.0.1"},
      {"https://site.example:443", "https://site.example"},
      {"http://[::1]:8172", "http://[::1]:8172"},
      {"quorvel://localhost", "quorvel://localhost"},
      {"localhost:3003", ""},
      {"http://", ""},
      {"http://user@evil.example", ""},
      {"http://a b.example", ""},
      {"http://localhost:99999", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(origin_of(c.url), c.origin);
  }
}

TEST(CallerGuardRulesTest, json_types_are_told_from_the_simple_request_types) {
  // Letter case, blanks around the value and parameters after the semicolon make no difference.
  for (const char* type : {"application/json", "Application/JSON", "application/json; charset=utf-8", " application/json "}) {
    EXPECT_TRUE(is_json_type(type)) << type;
  }
  // The part before the first semicolon decides, so "text/plain; application/json" counts as
  // text/plain. It must match as a whole: "application/jsonp" and "application/json-seq" only
  // begin with the right text and are refused.
  for (const char* type : {"", "text/plain", "text/plain; application/json", "application/x-www-form-urlencoded",
                           "multipart/form-data", "application/jsonp", "application/json-seq"}) {
    EXPECT_FALSE(is_json_type(type)) << type;
  }
}

TEST(CallerGuardRulesTest, hosts_must_name_a_loopback_or_configured_name_on_the_listeners_port) {
  // A configured name without a port goes with the listener's own port. One with a port is
  // accepted with exactly that port, whatever the listener's is: "files.example:443" passes on
  // listener 8171, but "files.example:8171" does not.
  const CallerGuard guard({}, {"quorvel.lan", "files.example:443"});
  const struct {
    const char* host;
    int port;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:8170", 8170, true},
      {"localhost:8170", 8170, true},
      {"LOCALHOST:8170", 8170, true},
      {"[::1]:8170", 8170, true},
      {"quorvel.lan:8170", 8170, true},
      {"files.example:443", 8171, true},
      {"127.0.0.1:8171", 8170, false},   // another listener's port
      {"127.0.0.1", 8170, true},         // no port: the name decides
      {"evil.example:8170", 8170, false},  // a rebound name
      {"localhost.evil.example:8170", 8170, false},
      {"files.example:8171", 8171, false},
      {"127.0.0.1:8170@evil", 8170, false},
      {"[::1", 8170, false},
      {"", 8170, false},
  };
  // Names are compared whole, so "localhost.evil.example" gains nothing from how it starts. Text
  // that does not parse as a host, such as an unclosed bracket or an empty string, is refused and
  // not treated as a name without a port.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(guard.allows_host(c.host, c.port), c.allowed);
  }
}

// The probe: a speech token cut at its dots is an upload grant's "expires" and "signature" for
// the path the token names; and the other way round. Each kind has its own key now.
TEST(PurposeKeysTest, a_value_signed_for_one_purpose_never_verifies_as_another) {
  SigningKey master{};
  master.fill(7);
  const ObjectSigner signer(master);
  // Both signers go back to the same master key, so only the key derived for each purpose keeps
  // their signatures apart.
  const SpeechTokens tokens(signer.key_for(KeyPurpose::SpeechToken));
  const std::int64_t now = 1'000;

  const auto token = tokens.issue(now + 600);
  // The token must first pass for its own purpose. Otherwise the refusals below could come from a
  // broken token and would prove nothing.
  ASSERT_TRUE(tokens.verify(token, now));
  // A token has three parts joined by dots: expiry, nonce and signature.
  const auto first = token.find('.');
  const auto second = token.find('.', first + 1);
  const auto expires = token.substr(0, first);
  const auto nonce = token.substr(first + 1, second - first - 1);
  const auto signature = token.substr(second + 1);
  for (const auto& path : {"nls/" + nonce, nonce, "upload/" + nonce}) {
    SCOPED_TRACE(path);
    const auto as_grant = signer.verify(path, expires, signature, now);
    ASSERT_FALSE(as_grant);
    // The kind of error matters: the expiry is 1600 and now is 1000, so the refusal has to come
    // from the signature and not from the time.
    EXPECT_EQ(as_grant.error().kind, ErrorKind::BadSignature);
  }

  // The other direction: a grant signed for the nonce's path with the same expiry takes the place
  // of the token's signature. Expiry and nonce are those of a valid token, so the signature is the
  // only part that can fail.
  const auto grant = signer.sign("nls/" + nonce, now + 600);
  const auto as_token = tokens.verify(expires + "." + nonce + "." + grant, now);
  ASSERT_FALSE(as_token);
  EXPECT_EQ(as_token.error().detail, "token forged");

  // A set drops duplicates, so equal sizes mean that all four keys differ. The master is in the
  // list to show that no derived key equals it.
  const auto keys = {signer.key_for(KeyPurpose::UploadGrant), signer.key_for(KeyPurpose::SpeechToken),
                     signer.key_for(KeyPurpose::ShareDeleteKey), master};
  std::set<SigningKey> distinct(keys.begin(), keys.end());
  EXPECT_EQ(distinct.size(), keys.size());
}

// Runs the services with a site URL, an extra CORS origin and an extra host name configured, so
// that the tests can set allowed callers beside foreign ones on real ports.
class CallerGuardTest : public ::testing::Test {
protected:
  CallerGuardTest()
      : services_([this] {
          auto settings = test_settings(data_.path());
          // The trailing slash is deliberate input: a browser sends the origin without it, and the
          // test of the product's own pages expects that form to be accepted.
          settings.site_url = "https://quorvel.example/";
          settings.extra_cors_origins = {"http://localhost:3003"};
          settings.allowed_hosts = {"quorvel.lan"};
          return settings;
        }()) {}

  // Every HTTP listener with a path it answers to a plain GET.
  struct Listener {
    const char* name;
    int port;
    const char* path;
  };
  // The answer to these paths need not be 200, so the callers only ask whether it is 403. The
  // speech gateway is not listed, because it is tested through a WebSocket handshake further down.
  std::vector<Listener> listeners() {
    auto& s = services_.services();
    return {{"chat", s.chat_port(), "/quorvel/public/agents"},
            {"object store", s.object_store_port(), "/avatars/none.png"},
            {"ui", s.ui_port(), "/"},
            {"prediction", s.prediction_port(), "/api/predict"},
            {"inpaint", s.inpaint_port(), "/api/v1/server-config"}};
  }
  // Uses the chat client directly, with the full "/quorvel" path, so that each test chooses the
  // content type and headers itself.
  httplib::Result register_user(const std::string& name, const std::string& type, const httplib::Headers& headers) {
    const Json body{{"username", name}, {"password", "password1"}};
    return services_.chat().Post("/quorvel/sys/user/register", headers, body.dump(), type.c_str());
  }
  // Shows whether the account was really stored, independently of what the registration answered.
  bool can_log_in(const std::string& name) {
    const Json body{{"username", name}, {"password", "password1"}};
    return json_of(services_.request("POST", "/sys/login", body.dump()))["success"] == true;
  }
  std::string ui_origin() { return "http://127.0.0.1:" + std::to_string(services_.services().ui_port()); }

  // Must stay above services_: members are initialised in the order of declaration, and the
  // initialiser of services_ reads data_.path(). The reverse order on destruction also ends the
  // services before their directory object goes.
  TempDir data_;
  TestServices services_;
};

// The probe: a foreign page posting text/plain (a request the browser sends without asking).
TEST_F(CallerGuardTest, a_foreign_page_cannot_make_an_account) {
  // This request is wrong in two ways, its origin and its content type. The expected 403, not 415,
  // fixes the order: the origin is checked first.
  auto answer = register_user("mallory", "text/plain", {{"Origin", "http://evil.example"}});
  expect_error(answer, 403);
  // Without this header a browser does not let the foreign page's script read the answer.
  EXPECT_FALSE(answer->has_header("Access-Control-Allow-Origin"));
  auto as_json = register_user("mallory", "application/json", {{"Origin", "http://evil.example"}});
  expect_error(as_json, 403);
  // Both attempts used valid credentials for the same name, so one failed login shows that neither
  // of them created the account.
  EXPECT_FALSE(can_log_in("mallory"));
}

TEST_F(CallerGuardTest, json_routes_take_only_json_bodies) {
  // A page can post these three types to another site without a preflight request. No Origin is
  // sent here, so the content type alone causes the 415.
  for (const char* type : {"text/plain", "application/x-www-form-urlencoded", "multipart/form-data; boundary=x"}) {
    SCOPED_TRACE(type);
    expect_error(register_user("eve", type, {}), 415);
  }
  EXPECT_FALSE(can_log_in("eve"));
  // The other JSON listeners follow the same rule. Their bodies are valid JSON, which leaves the
  // declared type as the only reason to refuse.
  auto prediction = httplib::Client("127.0.0.1", services_.services().prediction_port())
                        .Post("/api/predict", R"({"data":["a cat"]})", "text/plain");
  ASSERT_TRUE(prediction);
  EXPECT_EQ(prediction->status, 415);
  auto inpaint = services_.inpaint().Post("/api/v1/model", R"({"name":"cv2"})", "text/plain");
  ASSERT_TRUE(inpaint);
  EXPECT_EQ(inpaint->status, 415);
}

TEST_F(CallerGuardTest, the_products_own_pages_and_programs_without_an_origin_are_served) {
  const std::string own[] = {"",  // the host's native code, tests, curl
                             "quorvel://localhost", ui_origin(),
                             "http://localhost:" + std::to_string(services_.services().ui_port()),
                             "https://quorvel.example", "http://localhost:3003"};
  int n = 0;
  for (const auto& origin : own) {
    SCOPED_TRACE(origin);
    // Each round registers a new name (user0, user1 and so on), because a name already taken would
    // answer 409.
    const auto name = "user" + std::to_string(n++);
    httplib::Headers headers;
    if (!origin.empty()) headers.emplace("Origin", origin);
    auto answer = register_user(name, "application/json; charset=utf-8", headers);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << answer->body;
    // An allowed origin comes back exactly as sent, not as a wildcard. For the empty entry no
    // header is expected, and get_header_value returns an empty string for a missing one, so the
    // same comparison holds.
    EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Origin"), origin);
    EXPECT_TRUE(can_log_in(name));
  }
}

TEST_F(CallerGuardTest, every_listener_refuses_foreign_origins_and_rebound_host_names) {
  for (const auto& l : listeners()) {
    SCOPED_TRACE(l.name);
    httplib::Client client("127.0.0.1", l.port);
    // Shows first that an allowed origin gets through on this path, so the 403s below can only
    // come from the changed header.
    auto own = client.Get(l.path, {{"Origin", "quorvel://localhost"}});
    ASSERT_TRUE(own);
    EXPECT_NE(own->status, 403) << own->body;
    for (const char* origin : {"http://evil.example", "null", "quorvel://localhost.evil", "http://localhost:3004"}) {
      SCOPED_TRACE(origin);
      auto foreign = client.Get(l.path, {{"Origin", origin}});
      ASSERT_TRUE(foreign);
      EXPECT_EQ(foreign->status, 403);
      EXPECT_FALSE(foreign->has_header("Access-Control-Allow-Origin"));
    }
    const auto port = std::to_string(l.port);
    // A Host header given here replaces the one httplib would write, while the connection still
    // goes to 127.0.0.1. That is how a request looks after DNS rebinding.
    for (const auto& host : {"localhost:" + port, "[::1]:" + port, "quorvel.lan:" + port, std::string("localhost")}) {
      SCOPED_TRACE(host);
      auto named = client.Get(l.path, {{"Host", host}});
      ASSERT_TRUE(named);
      EXPECT_NE(named->status, 403) << named->body;
    }
    for (const std::string& host : {"evil.example:" + port, std::string("127.0.0.1:1"), std::string("evil.example")}) {
      SCOPED_TRACE(host);
      auto rebound = client.Get(l.path, {{"Host", host}});
      ASSERT_TRUE(rebound);
      EXPECT_EQ(rebound->status, 403);
    }
  }
}

TEST_F(CallerGuardTest, a_refused_body_does_not_spill_into_the_next_request) {
  httplib::Client client("127.0.0.1", services_.services().chat_port());
  // Both requests should share one connection, because unread bytes of the first body could only
  // be taken for a request there.
  client.set_keep_alive(true);
  // The refused body looks like a request of its own; it must never be read as one.
  const std::string smuggled = "GET /quorvel/sys/user/getUserInfo HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  auto refused = client.Post("/quorvel/sys/login", smuggled, "text/plain");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 415);
  // The smuggled request has no token and would be answered with 401, so a 200 shows that this
  // answer belongs to the agents request.
  auto next = client.Get("/quorvel/public/agents");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
  EXPECT_TRUE(json_of(next).is_array() || json_of(next).is_object());
}

// The probe: a free speech token, cut at its dots, used as an upload grant for its own path.
TEST_F(CallerGuardTest, a_speech_token_is_no_upload_grant) {
  auto issued = services_.chat().Get("/quorvel/public/nls/token");
  ASSERT_TRUE(issued);
  ASSERT_EQ(issued->status, 200);
  const auto token = issued->body;
  const auto first = token.find('.');
  const auto second = token.find('.', first + 1);
  ASSERT_NE(second, std::string::npos) << token;
  // Puts the token's parts where an upload grant has them: the nonce becomes the path, the first
  // part "expires" and the last part "signature".
  const auto target = "/nls/" + token.substr(first + 1, second - first - 1) + "?expires=" + token.substr(0, first) +
                      "&signature=" + token.substr(second + 1);
  auto put = services_.object_store().Put(target, "written without a grant", "text/plain");
  expect_error(put, 403);
  // Reads the same path without the query. The 404 shows that the refused PUT stored nothing.
  auto read = services_.object_store().Get(target.substr(0, target.find('?')));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->status, 404);
}

// Whether the gateway upgraded the connection.
bool speech_handshake(int port, const std::string& host, const std::string& origin, const std::string& token) {
  asio::io_context io;
  websocket::stream<beast::tcp_stream> ws(io);
  asio::ip::tcp::resolver resolver(io);
  beast::get_lowest_layer(ws).connect(*resolver.resolve("127.0.0.1", std::to_string(port)).begin());
  beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(10));
  // The decorator changes the upgrade request before it is sent. An empty origin adds no header,
  // as with a program that is not a browser.
  ws.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
    if (!origin.empty()) req.set(http::field::origin, origin);
  }));
  websocket::response_type response;
  beast::error_code ec;
  // With an error_code, a refused upgrade is reported instead of thrown, so the function can
  // return false for it.
  ws.handshake(response, host, "/ws/v1?token=" + token, ec);
  return !ec;
}

TEST_F(CallerGuardTest, the_speech_gateway_refuses_foreign_pages_before_the_upgrade) {
  auto issued = services_.chat().Get("/quorvel/public/nls/token");
  ASSERT_TRUE(issued);
  const auto token = issued->body;
  const int port = services_.services().speech_port();
  const auto own_host = "127.0.0.1:" + std::to_string(port);
  // All rows use the same valid token, so only host and origin decide the outcome. The three
  // accepted rows also rely on a token being good for more than one handshake.
  const struct {
    std::string host;
    std::string origin;
    bool upgraded;
  } cases[] = {
      {own_host, "", true},
      {own_host, "quorvel://localhost", true},
      {"localhost:" + std::to_string(port), ui_origin(), true},
      {own_host, "http://evil.example", false},
      {"evil.example:" + std::to_string(port), "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host + " " + c.origin);
    EXPECT_EQ(speech_handshake(port, c.host, c.origin, token), c.upgraded);
  }
}

}  // namespace
}  // namespace quorvel::services::testing
