// Sessions, messages and own agents below "/api/chat/data": each user sees and changes only
// their own rows.
#include "support/test_services.hpp"

namespace quorvel::services::testing {
namespace {

const std::string kData = "/api/chat/data";

class ChatDataTest : public ServicesTest {
protected:
  // Uses EXPECT because ASSERT returns without a value and so works only in void functions. After
  // a failure the caller still gets whatever the body holds under "result".
  Json list(const std::string& path, const std::string& token) {
    auto answer = services_.request("GET", kData + path, "", token);
    EXPECT_TRUE(answer && answer->status == 200) << (answer ? answer->body : "no answer");
    return json_of(answer)["result"];
  }
  // An ASSERT that fails in here leaves only this helper. The calling test is marked as failed but
  // goes on.
  void post(const std::string& path, const Json& body, const std::string& token) {
    auto answer = services_.request("POST", kData + path, body.dump(), token);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    ASSERT_EQ(json_of(answer)["success"], true);
  }
  // All messages carry the same date, so the order the tests see cannot come from that field.
  static Json message(const std::string& id, const std::string& session, const std::string& content) {
    return {{"id", id}, {"date", "2024/6/24 16:00:00"}, {"role", "user"}, {"content", content}, {"sessionId", session}};
  }
  static std::vector<std::string> ids(const Json& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item["id"].get<std::string>());
    return out;
  }
};

TEST_F(ChatDataTest, sessions_are_kept_whole_and_listed_newest_change_first) {
  const auto token = services_.sign_up("alice");
  const Json first{{"id", "s1"}, {"topic", "新的聊天"}, {"memoryPrompt", ""}, {"mask", {{"name", "我的助理"}}}};
  post("/saveChatSession", first, token);
  post("/saveChatSession", Json{{"id", "s2"}, {"topic", "second"}}, token);
  EXPECT_EQ(ids(list("/getChatSessions", token)), (std::vector<std::string>{"s2", "s1"}));

  // Saving under an existing id replaces the session and moves it to the front: the list goes from
  // s2, s1 to s1, s2 and does not grow to three.
  auto renamed = first;
  renamed["topic"] = "renamed";
  post("/saveChatSession", renamed, token);
  const auto sessions = list("/getChatSessions", token);
  EXPECT_EQ(ids(sessions), (std::vector<std::string>{"s1", "s2"}));
  // Compares the whole record, so the nested mask and the empty memoryPrompt must come back
  // unchanged along with the new topic.
  EXPECT_EQ(sessions[0], renamed);

  EXPECT_EQ(json_of(services_.request("DELETE", kData + "/deleteChatSession/s1", "", token))["success"], true);
  EXPECT_EQ(ids(list("/getChatSessions", token)), (std::vector<std::string>{"s2"}));
}

TEST_F(ChatDataTest, messages_keep_their_place_when_updated_and_go_with_their_session) {
  const auto token = services_.sign_up("alice");
  post("/saveChatSession", Json{{"id", "s1"}}, token);
  post("/saveChatMessage", message("m1", "s1", "question"), token);
  // Saved empty first and completed only after m3 was stored. The second save must fill in the
  // text and leave m2 between m1 and m3; unlike a session, an updated message does not move.
  post("/saveChatMessage", message("m2", "s1", ""), token);
  post("/saveChatMessage", message("m3", "s1", "next question"), token);
  // No session s2 has been saved, yet its message is accepted. It is there to show that deleting
  // s1 takes away only the messages of s1.
  post("/saveChatMessage", message("other", "s2", "elsewhere"), token);
  post("/saveChatMessage", message("m2", "s1", "the finished reply"), token);

  const auto messages = list("/getChatMessages/s1", token);
  EXPECT_EQ(ids(messages), (std::vector<std::string>{"m1", "m2", "m3"}));
  EXPECT_EQ(messages[1]["content"], "the finished reply");

  // The message route of the front end: DELETE on the agents collection path.
  EXPECT_EQ(json_of(services_.request("DELETE", kData + "/agents/m1", "", token))["success"], true);
  EXPECT_EQ(ids(list("/getChatMessages/s1", token)), (std::vector<std::string>{"m2", "m3"}));

  services_.request("DELETE", kData + "/deleteChatSession/s1", "", token);
  // Asking for the messages of a deleted session is not an error: list() expects status 200, and
  // the result is an empty list.
  EXPECT_TRUE(list("/getChatMessages/s1", token).empty());
  EXPECT_EQ(ids(list("/getChatMessages/s2", token)), (std::vector<std::string>{"other"}));
}

TEST_F(ChatDataTest, paged_read_counts_pages_from_one_with_fifteen_by_default) {
  const auto token = services_.sign_up("alice");
  // Stores m0 to m19 in that order. Page p of size n starts at message (p - 1) * n, so page 2
  // holds m15 to m19 with the default size of 15, and m3 to m5 with a size of 3.
  for (int i = 0; i < 20; ++i) post("/saveChatMessage", message(std::string("m").append(std::to_string(i)), "s1", "x"), token);
  const auto page = [&](const Json& body) {
    return ids(json_of(services_.request("POST", kData + "/getChatMessages/", body.dump(), token))["result"]);
  };
  EXPECT_EQ(page({{"sessionId", "s1"}}).size(), 15u);
  EXPECT_EQ(page({{"sessionId", "s1"}, {"page", 2}}), (std::vector<std::string>{"m15", "m16", "m17", "m18", "m19"}));
  EXPECT_EQ(page({{"sessionId", "s1"}, {"page", 2}, {"pageSize", 3}}), (std::vector<std::string>{"m3", "m4", "m5"}));
  // Page 9 would start at message 120 of 20. A page past the end gives an empty list, whereas page
  // 0 is outside the range and answers 400.
  EXPECT_TRUE(page({{"sessionId", "s1"}, {"page", 9}}).empty());
  expect_error(services_.request("POST", kData + "/getChatMessages/", Json{{"sessionId", "s1"}, {"page", 0}}.dump(), token),
               400);
}

TEST_F(ChatDataTest, own_agents_belong_to_their_author_and_are_never_published_by_saving) {
  const auto token = services_.sign_up("alice");
  // The record claims to be built in, public and owned by user 999. Saving must overrule all
  // three: it comes back with builtin false, status "private" and another userId, while the name
  // is kept.
  const Json agent{{"id", "a1"},         {"avatar", "1f603"}, {"name", "mine"},   {"context", Json::array()},
                   {"builtin", true},    {"status", "public"}, {"userId", "999"}};
  auto saved = services_.request("POST", kData + "/agents", agent.dump(), token);
  ASSERT_EQ(json_of(saved)["success"], true);
  const auto agents = list("/agents", token);
  ASSERT_EQ(agents.size(), 1u);
  EXPECT_EQ(agents[0]["name"], "mine");
  EXPECT_EQ(agents[0]["builtin"], false);
  EXPECT_EQ(agents[0]["status"], "private");
  EXPECT_NE(agents[0]["userId"], "999");
  EXPECT_EQ(json_of(services_.request("DELETE", kData + "/deleteChatAssistant/a1", "", token))["success"], true);
  EXPECT_TRUE(list("/agents", token).empty());
}

// User B knows user A's ids and tries every data route with them.
TEST_F(ChatDataTest, no_user_reads_changes_or_deletes_another_users_rows) {
  const auto alice = services_.sign_up("alice");
  const auto bob = services_.sign_up("bob");
  post("/saveChatSession", Json{{"id", "shared-id"}, {"topic", "alice's"}}, alice);
  post("/saveChatMessage", message("msg-id", "shared-id", "alice's message"), alice);
  post("/agents", Json{{"id", "agent-id"}, {"name", "alice's agent"}}, alice);

  // Reading with a foreign id looks like reading something empty: the answer is a success without
  // rows, not an error.
  EXPECT_TRUE(list("/getChatSessions", bob).empty());
  EXPECT_TRUE(list("/getChatMessages/shared-id", bob).empty());
  EXPECT_TRUE(json_of(services_.request("POST", kData + "/getChatMessages/", Json{{"sessionId", "shared-id"}}.dump(), bob))["result"].empty());
  EXPECT_TRUE(list("/agents", bob).empty());

  const struct {
    // "/agents/msg-id" deletes a message, not an agent; agents are deleted through
    // "/deleteChatAssistant".
    const char* route;
  } deletes[] = {{"/deleteChatSession/shared-id"}, {"/agents/msg-id"}, {"/deleteChatAssistant/agent-id"}};
  for (const auto& d : deletes) {
    SCOPED_TRACE(d.route);
    // The answer is 404 and not 403, so it does not tell bob that the row exists under another
    // account.
    expect_error(services_.request("DELETE", kData + d.route, "", bob), 404);
  }

  // Saving under the same ids makes Bob's own rows and leaves Alice's untouched.
  post("/saveChatSession", Json{{"id", "shared-id"}, {"topic", "bob's"}}, bob);
  post("/saveChatMessage", message("msg-id", "shared-id", "bob's message"), bob);
  post("/agents", Json{{"id", "agent-id"}, {"name", "bob's agent"}}, bob);

  // An id is unique only within one user. If rows were found by id alone, bob's saves above would
  // have replaced the topic, the message and the agent name checked here.
  EXPECT_EQ(list("/getChatSessions", alice)[0]["topic"], "alice's");
  EXPECT_EQ(list("/getChatMessages/shared-id", alice)[0]["content"], "alice's message");
  EXPECT_EQ(list("/agents", alice)[0]["name"], "alice's agent");
  EXPECT_EQ(list("/getChatSessions", bob)[0]["topic"], "bob's");

  // Bob deleting his session leaves Alice's session and messages.
  services_.request("DELETE", kData + "/deleteChatSession/shared-id", "", bob);
  // Bob's session and alice's share an id, so the delete must match the user as well, both for the
  // session and for the messages that go with it.
  EXPECT_EQ(list("/getChatSessions", alice).size(), 1u);
  EXPECT_EQ(list("/getChatMessages/shared-id", alice).size(), 1u);
}

TEST_F(ChatDataTest, every_data_route_needs_a_valid_token) {
  const struct {
    const char* method;
    const char* path;
  } routes[] = {
      {"POST", "/saveChatSession"},          {"GET", "/getChatSessions"},     {"DELETE", "/deleteChatSession/x"},
      {"POST", "/saveChatMessage"},          {"GET", "/getChatMessages/x"},   {"POST", "/getChatMessages/"},
      {"DELETE", "/agents/x"},               {"POST", "/agents"},             {"GET", "/agents"},
      {"DELETE", "/deleteChatAssistant/x"},
  };
  for (const auto& r : routes) {
    SCOPED_TRACE(std::string(r.method) + " " + r.path);
    // The body holds both an id and a sessionId, which leaves the token as the reason to refuse,
    // first missing and then malformed. No row "x" exists, so a 401 on the DELETE routes also
    // shows that the token is checked before the row is looked up.
    expect_error(services_.request(r.method, kData + r.path, R"({"id":"x","sessionId":"x"})"), 401);
    expect_error(services_.request(r.method, kData + r.path, R"({"id":"x","sessionId":"x"})", "not-a-token"), 401);
  }
}

TEST_F(ChatDataTest, stored_data_survives_a_restart) {
  const auto token = services_.sign_up("alice");
  post("/saveChatSession", Json{{"id", "s1"}, {"topic", "kept"}}, token);
  post("/saveChatMessage", message("m1", "s1", "你好"), token);
  // The old token is used again afterwards, so the rows must still belong to the same account as
  // before the restart.
  services_.restart();
  EXPECT_EQ(list("/getChatSessions", token)[0]["topic"], "kept");
  EXPECT_EQ(list("/getChatMessages/s1", token)[0]["content"], "你好");
}

}  // namespace
}  // namespace quorvel::services::testing
