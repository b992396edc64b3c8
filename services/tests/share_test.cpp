// The share square over real sockets: publishing and reading, views once per viewer, the caps on
// what may be stored, comments, and who may save, unsave or delete (an A-versus-B matrix).
#include "support/test_services.hpp"

namespace quorvel::services::testing {
namespace {

// Drives the share endpoints over HTTP and checks who may do what with a published conversation.
// publish posts without a token and returns the id and delete key that later calls need; get
// expects 200 and returns the JSON, while status returns the bare code for calls that may fail.
// Reading and viewing under /public work without a token, comments and saves under /api need one,
// and deleting depends on the key and the time since publishing. The tests count what the square
// lists, so they need it to start empty.
const std::string kPublic = "/public/share/conversations";
const std::string kApi = "/api/share/conversations";

// Order is kept, because comments refer to an item by its position, counted from 1.
Json items(std::initializer_list<std::pair<const char*, std::string>> list) {
  auto out = Json::array();
  for (const auto& [from, value] : list) out.push_back({{"from", from}, {"value", value}});
  return out;
}

Json conversation(const std::string& title, const Json& list) {
  return {{"avatar", nullptr}, {"title", title}, {"content", {{"items", list}}}};
}

// The publisher has no proof of ownership other than delete_key. Either field is empty if the
// answer lacks it.
struct Published {
  std::string id;
  std::string delete_key;
};

class ShareTest : public ServicesTest {
protected:
  // The three items matter to the comment test, where 3 is the last valid position. A failed
  // publish is reported with EXPECT, since ASSERT cannot be used in a function that returns a
  // value.
  Published publish(const std::string& title = "第一个问题") {
    auto answer = services_.request(
        "POST", kPublic, conversation(title, items({{"human", "第一个问题"}, {"gpt", "回答"}, {"human", "second"}})).dump());
    EXPECT_TRUE(answer && answer->status == 200) << (answer ? answer->body : "no answer");
    const auto body = json_of(answer);
    return {body.value("id", ""), body.value("deleteKey", "")};
  }
  Json get(const std::string& path, const std::string& token = "", const httplib::Headers& extra = {}) {
    auto answer = services_.request("GET", path, "", token, extra);
    EXPECT_TRUE(answer && answer->status == 200) << path << ": " << (answer ? answer->body : "no answer");
    return json_of(answer);
  }
  // Returns 0 when no answer came, which no HTTP status equals, so the caller's comparison fails
  // instead of an empty result being dereferenced.
  int status(const std::string& method, const std::string& path, const std::string& body = "",
             const std::string& token = "", const httplib::Headers& extra = {}) {
    auto answer = services_.request(method, path, body, token, extra);
    if (!answer) return 0;
    if (answer->status >= 400) {
      // Every failure names itself in an `error` field.
      EXPECT_TRUE(json_of(answer).value("error", "").size() > 0) << answer->body;
    }
    return answer->status;
  }
  static httplib::Headers key(const std::string& delete_key) { return {{"X-Share-Delete-Key", delete_key}}; }
  // Goes through get, so a wrong or expired key must still be answered with 200; the refusal is
  // the value -1.
  Json ttl(const Published& p, const std::string& delete_key) {
    return get(kPublic + "/" + p.id + "/ttl", "", key(delete_key))["ttl"];
  }
};

TEST_F(ShareTest, published_conversation_is_listed_read_whole_and_counted) {
  const auto first = publish("older");
  const auto second = publish("newer");
  ASSERT_FALSE(first.id.empty());
  EXPECT_NE(first.id, second.id);

  const auto square = get(kPublic);
  ASSERT_EQ(square.size(), 2u);
  // The square lists the newest first, although both were published moments apart.
  EXPECT_EQ(square[0]["id"], second.id);
  EXPECT_EQ(square[0]["title"], "newer");
  for (const char* field : {"avatar", "creator", "views", "comments", "createdAt", "saves"}) {
    EXPECT_TRUE(square[0].contains(field)) << field;
  }

  const auto read = get(kPublic + "/" + first.id);
  EXPECT_EQ(read["content"]["title"], "older");
  EXPECT_TRUE(read["content"]["avatarUrl"].is_null());
  EXPECT_EQ(read["content"]["items"], items({{"human", "第一个问题"}, {"gpt", "回答"}, {"human", "second"}}));
  EXPECT_EQ(read["views"], 0);
  EXPECT_EQ(read["saves"], 0);
  // The delete key is given once, at publishing, and never read back.
  EXPECT_EQ(read.dump().find(first.delete_key), std::string::npos);
  EXPECT_EQ(status("GET", kPublic + "/nosuchid"), 404);
}

TEST_F(ShareTest, a_view_counts_once_per_viewer_however_often_the_page_reloads) {
  const auto p = publish();
  const auto view = [&](const std::string& token) {
    return json_of(services_.request("POST", kPublic + "/" + p.id + "/view", "", token))["views"];
  };
  const auto alice = services_.sign_up("alice");
  const auto bob = services_.sign_up("bob");
  // Expected counts follow distinct viewers: the anonymous one makes 1, alice 2, bob 3, and each
  // repeat leaves the count alone.
  EXPECT_EQ(view(""), 1);
  EXPECT_EQ(view(""), 1);
  EXPECT_EQ(view(alice), 2);
  EXPECT_EQ(view(alice), 2);
  EXPECT_EQ(view(bob), 3);
  EXPECT_EQ(view("not.a-token"), 3);  // a bad token is the anonymous viewer again
  // Reading the conversation or the list does not itself add a view.
  EXPECT_EQ(get(kPublic + "/" + p.id)["views"], 3);
  EXPECT_EQ(get(kPublic)[0]["views"], 3);
  EXPECT_EQ(status("POST", kPublic + "/nosuchid/view"), 404);
}

TEST_F(ShareTest, publishing_refuses_bodies_that_are_malformed_or_too_large) {
  // This is 262145 bytes, one over 256 KiB.
  const std::string big_item(256 * 1024 + 1, 'x');
  // Each of these is smaller than the item above, but 11 of them make 2200 KiB, so the refusal has
  // to come from the total.
  const std::string quarter(200 * 1024, 'y');
  auto many = Json::array();
  // Tiny items keep the total small, so it is the count of 1001 that is refused.
  for (int i = 0; i < 1001; ++i) many.push_back({{"from", "human"}, {"value", "q"}});
  auto heavy = Json::array();
  for (int i = 0; i < 11; ++i) heavy.push_back({{"from", "gpt"}, {"value", quarter}});
  struct Case {
    const char* what;
    std::string body;
    int status;
  };
  // 400 marks a malformed body and 413 one that is too large; status also checks that each refusal
  // carries an error text.
  const std::vector<Case> cases{
      {"not JSON", "{", 400},
      {"no items", Json{{"title", "t"}, {"content", Json::object()}}.dump(), 400},
      {"empty items", conversation("t", Json::array()).dump(), 400},
      {"unknown speaker", conversation("t", items({{"system", "x"}})).dump(), 400},
      {"value not text", conversation("t", Json::array({{{"from", "gpt"}, {"value", 5}}})).dump(), 400},
      {"title of 201 characters", conversation(std::string(201, 'a'), items({{"human", "q"}})).dump(), 400},
      {"title with a control character", conversation("a\x01", items({{"human", "q"}})).dump(), 400},
      {"script avatar", Json{{"avatar", "javascript:alert(1)"}, {"title", "t"}, {"content", {{"items", items({{"human", "q"}})}}}}.dump(), 400},
      {"one item too large", conversation("t", items({{"gpt", big_item}})).dump(), 413},
      {"all items too large", conversation("t", heavy).dump(), 413},
      {"too many items", conversation("t", many).dump(), 413},
  };
  for (const auto& c : cases) EXPECT_EQ(status("POST", kPublic, c.body), c.status) << c.what;
  // The longest allowed title (180 characters and "...") is kept whole.
  const std::string title = std::string(180, 'a') + "...";
  auto answer = services_.request("POST", kPublic, conversation(title, items({{"human", "q"}})).dump());
  ASSERT_EQ(answer->status, 200);
  EXPECT_EQ(get(kPublic + "/" + json_of(answer)["id"].get<std::string>())["content"]["title"], title);
  // Only the accepted conversation is listed, so none of the refused bodies was stored.
  EXPECT_EQ(get(kPublic).size(), 1u);
}

TEST_F(ShareTest, comments_need_sign_in_name_an_item_and_stay_plain_text) {
  const auto p = publish();
  const auto alice = services_.sign_up("alice");
  const auto path = kApi + "/" + p.id + "/comments";
  const auto comment = [](Json position, Json content) { return Json{{"position", position}, {"content", content}}.dump(); };
  struct Case {
    const char* what;
    std::string token;
    std::string body;
    int status;
  };
  // Each case spoils one thing. Position 4 is the first past the three items that publish posts.
  const std::vector<Case> refused{
      {"nobody signed in", "", comment(1, "hi"), 401},
      {"position 0", alice, comment(0, "hi"), 400},
      {"position past the last item", alice, comment(4, "hi"), 400},
      {"no position", alice, Json{{"content", "hi"}}.dump(), 400},
      {"blank", alice, comment(1, " \n "), 400},
      {"2001 characters", alice, comment(1, std::string(2001, 'c')), 400},
      {"control character", alice, comment(1, "a\x07"), 400},
  };
  for (const auto& c : refused) EXPECT_EQ(status("POST", path, c.body, c.token), c.status) << c.what;
  EXPECT_EQ(status("POST", kApi + "/nosuchid/comments", comment(1, "hi"), alice), 404);

  const std::string hostile = "<img src=x onerror=alert(1)>\nsecond line";
  // Item 3 is commented before item 1, so the list below must follow the order of posting, not the
  // position. The line break in the text is accepted, unlike the control character refused above.
  auto added = services_.request("POST", path, comment(3, hostile), alice);
  ASSERT_EQ(added->status, 200) << added->body;
  EXPECT_FALSE(json_of(added).contains("error"));
  services_.request("POST", path, comment(1, "first item"), alice);

  const auto list = get(kPublic + "/" + p.id + "/comments");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["position"], 3);
  EXPECT_EQ(list[0]["content"], hostile);  // kept as typed; the page shows it as text
  EXPECT_EQ(list[0]["user"]["username"], "alice");
  EXPECT_EQ(list[0]["user"]["name"], "alice");
  EXPECT_EQ(get(kPublic)[0]["comments"], 2);
}

// Alice publishes and saves; Bob tries everything on her behalf.
TEST_F(ShareTest, only_the_publisher_deletes_and_nobody_saves_for_someone_else) {
  const auto p = publish();
  const auto alice = services_.sign_up("alice");
  const auto bob = services_.sign_up("bob");
  const auto save_path = kApi + "/" + p.id + "/save";
  // The answer depends on whose token asks: the same path gives true for alice and false for bob.
  const auto saved = [&](const std::string& token) { return get(save_path, token)["saved"]; };

  EXPECT_EQ(status("GET", save_path), 401);
  EXPECT_EQ(status("POST", save_path), 401);
  EXPECT_EQ(status("DELETE", save_path), 401);
  EXPECT_EQ(status("GET", kApi + "/save"), 401);
  EXPECT_EQ(status("POST", kApi + "/nosuchid/save", "", alice), 404);

  EXPECT_EQ(status("POST", save_path, "", alice), 200);
  EXPECT_EQ(status("POST", save_path, "", alice), 200);  // saving twice counts once
  EXPECT_EQ(saved(alice), true);
  EXPECT_EQ(saved(bob), false);
  EXPECT_EQ(get(kPublic + "/" + p.id)["saves"], 1);
  EXPECT_EQ(status("DELETE", save_path, "", bob), 200);  // Bob's unsave touches only Bob's row
  EXPECT_EQ(saved(alice), true);
  EXPECT_EQ(get(kApi + "/save", bob).size(), 0u);
  const auto alices = get(kApi + "/save", alice);
  ASSERT_EQ(alices.size(), 1u);
  EXPECT_EQ(alices[0]["id"], p.id);
  EXPECT_EQ(alices[0]["saves"], 1);

  // Deleting: a missing or wrong key never works, whoever is signed in.
  const auto other = publish("Bob's");
  const auto remove = "/api/conversations/" + p.id + "/delete";
  EXPECT_EQ(status("DELETE", remove), 403);
  // publish sent no token, so alice's account has no tie to the conversation and signing in does
  // not help.
  EXPECT_EQ(status("DELETE", remove, "", alice), 403);
  // This is a genuine key of another conversation, so the key must be matched to this one and not
  // merely exist.
  EXPECT_EQ(status("DELETE", remove, "", bob, key(other.delete_key)), 403);
  EXPECT_EQ(ttl(p, other.delete_key), -1);
  EXPECT_EQ(ttl(p, ""), -1);
  // The same question is asked under /api instead of /public; the clock has not been moved, so the
  // full 60 seconds are left.
  EXPECT_EQ(get("/api/conversations/" + p.id + "/ttl", "", key(p.delete_key))["ttl"], 60);
  EXPECT_EQ(status("DELETE", remove, "", "", key(p.delete_key)), 200);
  EXPECT_EQ(status("GET", kPublic + "/" + p.id), 404);
  EXPECT_EQ(get(kApi + "/save", alice).size(), 0u);  // the save went with it
  // The conversation is gone, so even the right key gets 404 and not 403.
  EXPECT_EQ(status("DELETE", remove, "", "", key(p.delete_key)), 404);
  EXPECT_EQ(get(kPublic).size(), 1u);
}

TEST_F(ShareTest, the_right_to_delete_ends_sixty_seconds_after_publishing) {
  const auto p = publish();
  // 60 - 45 leaves 15 seconds.
  services_.advance_clock(45);
  const auto left = ttl(p, p.delete_key).get<int>();
  EXPECT_GE(left, 14);  // a second may pass between publishing and asking
  EXPECT_LE(left, 15);
  // 45 + 16 = 61 seconds have now passed, one beyond the limit, so the right key is treated like a
  // wrong one: -1 and 403.
  services_.advance_clock(16);
  EXPECT_EQ(ttl(p, p.delete_key), -1);
  EXPECT_EQ(status("DELETE", "/api/conversations/" + p.id + "/delete", "", "", key(p.delete_key)), 403);
  // Expiry ends only the right to delete; the conversation itself stays readable.
  EXPECT_EQ(get(kPublic + "/" + p.id)["content"]["title"], "第一个问题");
}

}  // namespace
}  // namespace quorvel::services::testing
