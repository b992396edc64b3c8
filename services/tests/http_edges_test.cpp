// What every listener shares: CORS for the allowed origins, and the UI server's serving rule.
// (Who may call at all is in caller_guard_test.cpp.)
#include "support/test_services.hpp"

namespace quorvel::services::testing {
namespace {

// Starts its own services because the extra origins must be in the settings beforehand.
// ui_origin() is worked out at run time, as the port is known only once the services are up.
class CorsTest : public ::testing::Test {
protected:
  CorsTest()
      : services_([this] {
          // data_ is missing from the initializer list but is ready here: members are initialised
          // in the order they are declared, and it comes before services_.
          auto settings = test_settings(data_.path());
          settings.extra_cors_origins = {"https://extra.example.test", "http://localhost:3003"};
          return settings;
        }()) {}

  // Sends the three headers a browser puts on a preflight. The client is taken by value so that a
  // fresh one from chat() or object_store() can be passed straight in.
  httplib::Result preflight(httplib::Client client, const std::string& path, const std::string& origin,
                            const std::string& method) {
    return client.Options(path, {{"Origin", origin},
                                 {"Access-Control-Request-Method", method},
                                 {"Access-Control-Request-Headers", "content-type,x-access-token"}});
  }
  std::string ui_origin() { return "http://127.0.0.1:" + std::to_string(services_.services().ui_port()); }

  // Keep this before services_, whose settings are built from its path.
  TempDir data_;
  TestServices services_;
};

TEST_F(CorsTest, preflights_from_allowed_origins_are_answered_on_both_json_services) {
  const std::string allowed[] = {"quorvel://localhost", "http://localhost:3003", "https://extra.example.test", ui_origin(),
                                 "http://localhost:" + std::to_string(services_.services().ui_port())};
  for (const auto& origin : allowed) {
    SCOPED_TRACE(origin);
    auto chat = preflight(services_.chat(), "/quorvel/api/chat/data/saveChatSession", origin, "POST");
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->status, 204);
    // The caller's own origin is sent back, not a wildcard.
    EXPECT_EQ(chat->get_header_value("Access-Control-Allow-Origin"), origin);
    EXPECT_NE(chat->get_header_value("Access-Control-Allow-Headers").find("X-Access-Token"), std::string::npos);
    // The store must allow PUT, the method with which files are uploaded.
    auto store = preflight(services_.object_store(), "/upload/a.png", origin, "PUT");
    EXPECT_EQ(store->status, 204);
    EXPECT_NE(store->get_header_value("Access-Control-Allow-Methods").find("PUT"), std::string::npos);
  }
}

TEST_F(CorsTest, other_origins_are_refused_without_cors_headers) {
  // The development server's origin is allowed only when configured, as in this fixture.
  const std::string refused[] = {"http://evil.example.test", "http://localhost:3004", "http://127.0.0.1:3003", "null",
                                 "quorvel://localhost.evil"};
  for (const auto& origin : refused) {
    SCOPED_TRACE(origin);
    auto answer = preflight(services_.chat(), "/quorvel/sys/login", origin, "POST");
    EXPECT_EQ(answer->status, 403);
    EXPECT_FALSE(answer->has_header("Access-Control-Allow-Origin"));
    // A plain GET is refused as well, although this path is public, so the rule does not depend on
    // a preflight.
    auto simple = services_.chat().Get("/quorvel/public/agents", {{"Origin", origin}});
    EXPECT_EQ(simple->status, 403);
    EXPECT_FALSE(simple->has_header("Access-Control-Allow-Origin"));
  }
}

TEST_F(CorsTest, answers_to_allowed_origins_carry_the_origin_even_for_errors) {
  auto ok = services_.chat().Get("/quorvel/public/agents", {{"Origin", "quorvel://localhost"}});
  EXPECT_EQ(ok->get_header_value("Access-Control-Allow-Origin"), "quorvel://localhost");
  // Without the header a browser would hide the 401 from the page, which could not then tell that
  // a sign-in is needed.
  auto refused = services_.chat().Get("/quorvel/sys/user/getUserInfo", {{"Origin", "http://localhost:3003"}});
  EXPECT_EQ(refused->status, 401);
  EXPECT_EQ(refused->get_header_value("Access-Control-Allow-Origin"), "http://localhost:3003");
}

class UiServerTest : public ServicesTest {};

TEST_F(UiServerTest, serves_the_export_with_the_hosts_fallbacks) {
  // A trailing slash, a query or a fragment does not change which page is served, and an unknown
  // route gets the index page with status 200.
  const struct {
    const char* path;
    const char* body_part;
    const char* type;
  } cases[] = {
      {"/", "index page", "text/html"},
      {"/chat", "chat page", "text/html"},
      {"/chat/", "chat page", "text/html"},
      {"/chat?x=1#top", "chat page", "text/html"},
      {"/agent/detail", "agent detail", "text/html"},
      {"/no/such/route", "index page", "text/html"},
      {"/_next/app.js", "console.log", "text/javascript"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto answer = services_.ui().Get(c.path);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_NE(answer->body.find(c.body_part), std::string::npos);
    // rfind with position 0 tests for a prefix, so a charset after the type is accepted.
    EXPECT_EQ(answer->get_header_value("Content-Type").rfind(c.type, 0), 0u) << answer->get_header_value("Content-Type");
    EXPECT_EQ(answer->body.find("<script>"), std::string::npos);  // no bridge script in the browser build
  }
}

TEST_F(UiServerTest, paths_that_can_name_no_asset_are_not_found) {
  // A parent folder written plainly and percent-encoded, an encoded zero byte, and a "." segment.
  // Unlike an unknown route, these must not fall back to the index page.
  const char* cases[] = {"/../agents.json", "/%2e%2e/agents.json", "/_next/%00app.js", "/a/./b"};
  for (const auto* path : cases) {
    SCOPED_TRACE(path);
    auto answer = services_.ui().Get(path);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404);
  }
}

TEST(UiServerWithoutExportTest, explains_that_the_front_end_is_not_built) {
  TempDir data;
  // An existing but empty folder stands for a front end that has not been built.
  TempDir empty_ui;
  auto settings = test_settings(data.path());
  settings.ui_dir = empty_ui.path().string();
  TestServices services(settings);
  auto answer = services.ui().Get("/");
  EXPECT_EQ(answer->status, 404);
  // The page names the script to run, so changing its wording must keep that path.
  EXPECT_NE(answer->body.find("scripts/build.sh"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::services::testing
