/*
 * Sends whole URLs through serve_asset and checks the status, MIME type and body that come back.
 * The URL's origin has to match before its path is looked up in the table. HTML pages get the
 * given script inserted, while other files keep their exact bytes. Unknown pages fall back to the
 * index with status 200, so 404 is left for foreign origins, refused paths and a table without an
 * index.
 */
#include "asset_server.hpp"

#include <gtest/gtest.h>

namespace quorvel::app {
namespace {

// The fixture front end, embedded by the real generator.
const assets::AssetTable& fixture() { return assets::embedded::table(); }

TEST(asset_server_test, serves_pages_with_the_bridge_script_and_fallbacks) {
  const auto page = serve_asset(fixture(), "quorvel://localhost/chat/new-chat?x=1", "BRIDGE()");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.mime, "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("<head><script>BRIDGE()</script><title>New chat"), std::string::npos) << page.body;

  const auto unknown = serve_asset(fixture(), "quorvel://localhost/agent/detail/none", "BRIDGE()");
  EXPECT_EQ(unknown.status, 200);
  EXPECT_NE(unknown.body.find("BRIDGE()"), std::string::npos);
  EXPECT_EQ(unknown.body, serve_asset(fixture(), "quorvel://localhost/", "BRIDGE()").body);
}

TEST(asset_server_test, other_files_come_back_byte_for_byte_without_script) {
  // The query is cut before the lookup. A script is passed here as well, so the exact body below
  // shows that text files are left without it.
  const auto payload = serve_asset(fixture(), "quorvel://localhost/chat/new-chat.txt?_rsc=1", "BRIDGE()");
  EXPECT_EQ(payload.status, 200);
  EXPECT_EQ(payload.mime, "text/plain; charset=utf-8");
  EXPECT_EQ(payload.body, "route payload for /chat/new-chat\n");
}

TEST(asset_server_test, other_origins_and_hostile_paths_are_not_found) {
  // "localhost.evil" and "localhost:8080" begin with the right origin text, so a bare prefix
  // comparison would let them in. The last two URLs have the right origin but a refused path, and
  // must not fall back to the index page.
  for (const char* url : {"quorvel://other/index.html", "quorvel://localhost.evil/index.html",
                          "quorvel://localhost:8080/index.html", "https://localhost/index.html",
                          "quorvel://localhost/%2e%2e/etc/passwd", "quorvel://localhost/a%00b"}) {
    EXPECT_EQ(serve_asset(fixture(), url, "").status, 404) << url;
  }
}

TEST(asset_server_test, an_empty_table_answers_not_found) {
  EXPECT_EQ(serve_asset(assets::AssetTable{}, "quorvel://localhost/", "").status, 404);
}

}  // namespace
}  // namespace quorvel::app
