// The published agents: the snapshot embedded at build time, its checks, and its path.
#include "chat/catalog/catalog.hpp"
#include "support/test_services.hpp"

namespace quorvel::services::testing {
namespace {

TEST(CatalogTest, the_embedded_snapshot_is_a_list_of_published_agents) {
  auto catalog = Catalog::parse(Catalog::embedded_text());
  ASSERT_TRUE(catalog) << error_text(catalog.error());
  for (const auto& agent : catalog.value().agents()) {
    // The start of the record goes into the trace so that a failure shows which agent caused it.
    SCOPED_TRACE(agent.dump().substr(0, 80));
    EXPECT_EQ(agent["id"].get<std::string>().size(), 8u);
    EXPECT_EQ(agent["builtin"], true);
    EXPECT_EQ(agent["status"], "public");
    EXPECT_TRUE(agent["context"].is_array());
  }
}

TEST(CatalogTest, a_malformed_catalog_is_refused_with_a_reason) {
  // Apart from broken JSON, the rows are an object in place of the list, a record without an id,
  // one with a numeric id, one without a name, and a string in place of a record. The empty list
  // after the loop is valid.
  const char* cases[] = {
      "{not json",
      R"({"id":"a","name":"b"})",
      R"([{"name":"no id"}])",
      R"([{"id":7,"name":"numeric id"}])",
      R"([{"id":"Ab12Cd34"}])",
      R"(["just a string"])",
  };
  for (const auto* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Catalog::parse(text));
  }
  EXPECT_TRUE(Catalog::parse("[]"));
}

class PublicAgentsTest : public ServicesTest {};

TEST_F(PublicAgentsTest, are_served_without_a_token_in_catalog_order_with_fields_in_their_order) {
  auto answer = services_.request("GET", "/public/agents");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  const auto body = json_of(answer);
  EXPECT_EQ(body["success"], true);
  const auto& agents = body["result"];
  ASSERT_EQ(agents.size(), 3u);
  EXPECT_EQ(agents[0]["name"], "测试助理");
  EXPECT_EQ(agents[1]["examples"][0], "Translate: hello");
  // Records keep the field order of the catalog file.
  EXPECT_LT(answer->body.find("\"id\":\"Fx000001\""), answer->body.find("\"avatar\""));
  // Both checks search the raw text, where the field order can be seen. A missing avatar would
  // give npos, the largest value, and fail here.
  EXPECT_LT(answer->body.find("\"avatar\""), answer->body.find("\"name\""));
}

TEST(PublicAgentsStartTest, a_broken_catalog_file_stops_the_start_with_its_reason) {
  TempDir data;
  auto settings = test_settings(data.path());
  // Nothing creates this file, so the start has to fail and name it, not carry on with other
  // agents.
  settings.catalog_file = (data.path() / "missing.json").string();
  auto started = Services::start(settings);
  ASSERT_FALSE(started);
  EXPECT_NE(started.error().detail.find("missing.json"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::services::testing
