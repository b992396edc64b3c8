// Knowledge bases over real sockets: the document paths per user, the index stream, answers
// from a base through the completion paths, the built-in bases, and the avatar update.
#include <fstream>

#include "core/object_paths.hpp"
#include "support/test_services.hpp"

namespace quorvel::services::testing {
namespace {

namespace fs = std::filesystem;

// Prefix for call() and index(). Uploads and questions go to other paths, so upload() and ask()
// spell theirs out.
const std::string kDocs = "/api/document";

// Long enough to make several segments, each paragraph about one thing.
const std::string kPrimer =
    "# Garden notes\n\n"
    "Tomatoes need at least six hours of direct sun every day. Water them deeply twice a week, early in the "
    "morning, so the leaves dry before evening and the plants stay free of mildew. Stake them when they are "
    "knee high, and pinch out the side shoots that grow between the stem and the branches.\n\n"
    "Basil grows well beside tomatoes and keeps some pests away. Pick the top leaves often so the plant grows "
    "bushy instead of flowering, and bring pots indoors before the first cold night of autumn arrives.\n\n"
    "番茄的最佳播种时间是春季最后一次霜冻之后。播种前先把种子在温水中浸泡一夜，再播在疏松、排水良好的土壤里，"
    "覆土约一厘米，保持土壤湿润，一到两周后就会发芽。幼苗长出四片真叶后再移栽到大田。\n\n"
    "堆肥需要定期翻动，保持湿润但不积水。厨余中的果皮、菜叶和咖啡渣都可以加入，肉类和油脂不要放进去。"
    "夏天大约两个月就能腐熟，冬天需要更久，腐熟的堆肥颜色深、没有臭味，摸起来松软。\n";

// The helpers build on one another: add_document() runs upload(), saveDocument and index() in
// turn. Each request helper takes the token, so one test can act as several users or, with an
// empty token, as a caller who is not signed in.
class DocumentsTest : public ServicesTest {
protected:
  // A null body goes out as an empty string, not as the JSON text null, so GET and DELETE calls
  // can pass nullptr.
  httplib::Result call(const std::string& method, const std::string& path, const Json& body, const std::string& token) {
    return services_.request(method, kDocs + path, body.is_null() ? "" : body.dump(), token);
  }
  // Uploads through a signature, as the front end does; returns the path it asked for.
  std::string upload(const std::string& token, const std::string& name, const std::string& bytes) {
    auto client = services_.chat();
    // The signature request carries the wanted path as plain text, not as JSON.
    auto signature = client.Post("/quorvel/storage/getPostUrlSignature", httplib::Headers{{"X-Access-Token", token}},
                                 "upload/" + name, "text/plain");
    const auto url = json_of(signature)["result"]["url"].get<std::string>();
    auto stored = services_.object_store().Put(url.substr(url.find('/', 8)), bytes, "application/octet-stream");
    EXPECT_EQ(stored->status, 200);
    return "upload/" + name;
  }
  // ASSERT_EQ works only in a function returning void, and a failure leaves just this helper: the
  // calling test goes on. The helpers that return a value use EXPECT_EQ for the same reason.
  void make_base(const std::string& token, const std::string& id, const std::string& name) {
    auto saved = call("POST", "/saveBase", {{"id", id}, {"name", name}}, token);
    ASSERT_EQ(saved->status, 200) << saved->body;
  }
  // The type is whatever follows the last dot, so "garden.md" gives "md"; a name without a dot
  // would give the whole name, since npos + 1 is 0. The size is 1 whatever was uploaded, so no
  // test here may rely on it.
  Json document(const std::string& id, const std::string& base, const std::string& name, const std::string& path) {
    return {{"id", id},     {"name", name},         {"type", name.substr(name.rfind('.') + 1)},
            {"path", path}, {"baseId", base},       {"size", 1},
            {"status", "uploaded"}, {"updateAt", "2026-12-15T10:00:00.000Z"}};
  }
  // The path sent is a dummy "x", yet the tests expect indexing to succeed. The service therefore
  // has to find the file through the saved document, not through this request.
  StreamReply index(const std::string& token, const std::string& base, const std::string& doc) {
    return services_.stream(kDocs + "/indexDocument", Json{{"baseId", base}, {"documentId", doc}, {"path", "x"}}.dump(),
                            {{"X-Access-Token", token}});
  }
  // Uploads, saves and indexes one document; returns the stream's event data.
  std::vector<std::string> add_document(const std::string& token, const std::string& base, const std::string& id,
                                        const std::string& name, const std::string& bytes) {
    // The order matters: saveDocument records the path that upload() returned, and the index
    // request names only the ids, so the file and the record must both exist before the stream is
    // opened.
    const auto path = upload(token, name, bytes);
    auto saved = call("POST", "/saveDocument", document(id, base, name, path), token);
    EXPECT_EQ(saved->status, 200) << saved->body;
    auto reply = index(token, base, id);
    // Documents that cannot be read come through here too and must still answer 200: a failed
    // extraction is reported as an event inside the stream, not as an HTTP status.
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.content_type, "text/event-stream");
    return event_data(reply.body);
  }
  // Unwraps the result of a listing that must succeed; tests that expect a refusal use call() with
  // expect_error() instead.
  Json list(const std::string& path, const std::string& token) {
    auto answer = call("GET", path, nullptr, token);
    EXPECT_EQ(answer->status, 200) << answer->body;
    return json_of(answer)["result"];
  }
  // The whole offline reply of a completion that asks `question` against `base`.
  std::string ask(const std::string& base, const std::string& question, const std::string& token,
                  int* status = nullptr) {
    Json message = Json::object();
    message["role"] = "user";
    message["content"] = question;
    const Json body{{"messages", Json::array({message})},
                    {"baseId", base},
                    {"stream", false},
                    {"model", "qwen-turbo"},
                    {"provider", "LangChain"}};
    // With stream set to false the reply comes as one JSON body, so its text can be read from a
    // single content field.
    auto answer = services_.request("POST", "/public/chat/gpt/invoke/v1/chat/completions", body.dump(), token);
    // A caller that passes status checks it itself, which the refusal tests need; without it
    // anything but 200 fails the test.
    if (status) *status = answer->status;
    else EXPECT_EQ(answer->status, 200) << answer->body;
    // An error body without content yields an empty string, so callers that look only at the
    // status can ignore what is returned.
    return json_of(answer).value("content", std::string());
  }
};

TEST_F(DocumentsTest, a_document_is_uploaded_indexed_and_read_back_as_segments) {
  const auto alice = services_.sign_up("alice");
  make_base(alice, "baseA", "知识库1");
  // The minimum of five asserted next is the two ends of loading, the two ends of embedding and
  // the closing [DONE].
  const auto events = add_document(alice, "baseA", "doc1", "garden.md", kPrimer);

  // Extraction, then indexing, each from 0 to 100, then the end.
  ASSERT_GE(events.size(), 5u);
  // The raw event text is compared, so the key order and the absence of spaces are part of what is
  // checked.
  EXPECT_EQ(events.front(), R"({"event":"loading","content":0})");
  // Searched for rather than expected at a fixed place, because the number of progress steps in
  // between is not fixed.
  EXPECT_NE(std::find(events.begin(), events.end(), R"({"event":"loading","content":100})"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), R"({"event":"embedding","content":100})"), events.end());
  EXPECT_EQ(events.back(), "[DONE]");

  const auto docs = list("/listDocuments/baseA", alice);
  ASSERT_EQ(docs.size(), 1u);
  // The document was saved with status "uploaded", so this value was set by the indexing.
  EXPECT_EQ(docs[0]["status"], "indexed");
  EXPECT_EQ(docs[0]["name"], "garden.md");

  const auto segments = list("/listSegments/doc1", alice);
  ASSERT_GE(segments.size(), 2u);
  std::string all;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    // Positions count from 0 without gaps, in the order of the listing.
    EXPECT_EQ(segments[i]["position"], i);
    EXPECT_GT(segments[i]["wordCount"].get<int>(), 0);
    // The newline keeps a phrase from matching across two segments: the phrases sought below
    // contain none, so each must lie whole within one segment.
    all += segments[i]["content"].get<std::string>() + "\n";
  }
  EXPECT_NE(all.find("six hours of direct sun"), std::string::npos);
  EXPECT_NE(all.find("番茄的最佳播种时间"), std::string::npos);
}

TEST_F(DocumentsTest, a_document_that_cannot_be_read_ends_its_stream_with_an_error_and_is_marked_failed) {
  const auto alice = services_.sign_up("alice");
  make_base(alice, "baseA", "知识库1");
  // One case per way of failing: a PDF header with no PDF behind it, a text of nothing but white
  // space, and a docx that is not an archive. The reason is only a part of the expected message.
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"broken.pdf", "%PDF-1.4\nnot really", "damaged"},
      {"blank.txt", "\n \n", "empty"},
      {"fake.docx", "no zip here", "not a zip"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The ids bad1, bad2 and bad3 keep the three records apart, so the listing after the loop
    // shows them together.
    const auto id = "bad" + std::to_string(++n);
    const auto events = add_document(alice, "baseA", id, c.name, c.bytes);
    ASSERT_FALSE(events.empty());
    const auto last = Json::parse(events.back());
    EXPECT_EQ(last["event"], "error");
    EXPECT_NE(last["content"].get<std::string>().find(c.reason), std::string::npos) << last;
    // A stream ends with either an error or [DONE], never both, so a reader must take the error
    // event as the end.
    EXPECT_EQ(std::find(events.begin(), events.end(), "[DONE]"), events.end());
  }
  // The failure outlives the stream: the status and the error text are kept with the document and
  // show up in a later listing.
  for (const auto& doc : list("/listDocuments/baseA", alice)) {
    EXPECT_EQ(doc["status"], "failed");
    EXPECT_FALSE(doc["error"].get<std::string>().empty());
  }
}

TEST_F(DocumentsTest, bases_are_created_renamed_listed_and_deleted_with_their_documents_and_files) {
  const auto alice = services_.sign_up("alice");
  make_base(alice, "baseA", "知识库1");
  // A rename sends only id and name; other fields stay.
  ASSERT_EQ(call("POST", "/saveBase", {{"id", "baseA"}, {"name", "Renamed"}, {"builtin", true}}, alice)->status, 200);
  // Two at least: Alice's own base and the built-in one. The checks on the first and last entries
  // rely on a user's own bases being listed before the built-in ones.
  auto bases = list("/getBases", alice);
  ASSERT_GE(bases.size(), 2u);
  EXPECT_EQ(bases[0]["id"], "baseA");
  EXPECT_EQ(bases[0]["name"], "Renamed");
  EXPECT_EQ(bases[0]["builtin"], false);  // only the service makes built-in bases
  EXPECT_EQ(bases.back()["builtin"], true);

  add_document(alice, "baseA", "doc1", "garden.md", kPrimer);
  // This signature is requested only to learn result.path, where the object really lies in the
  // store; upload() returns just the name the front end asked for.
  auto signature = services_.request("POST", "/storage/getPostUrlSignature", "upload/garden.md", alice);
  // The path has no leading slash and is not yet escaped for a URL, hence both steps.
  const auto stored = "/" + encode_object_path(json_of(signature)["result"]["path"].get<std::string>());
  // Checked before the deletion, so that the 404 below can only come from it.
  EXPECT_EQ(services_.object_store().Get(stored)->status, 200);

  ASSERT_EQ(call("DELETE", "/deleteBase/baseA", nullptr, alice)->status, 200);
  // Exactly one base has gone; the list taken after the rename is the reference.
  EXPECT_EQ(list("/getBases", alice).size(), bases.size() - 1);
  expect_error(call("GET", "/listDocuments/baseA", nullptr, alice), 404);
  expect_error(call("GET", "/listSegments/doc1", nullptr, alice), 404);
  EXPECT_EQ(services_.object_store().Get(stored)->status, 404);
  // Passing status keeps ask() from demanding 200, as the deleted base must give 404.
  int status = 0;
  ask("baseA", "tomatoes sun", alice, &status);
  EXPECT_EQ(status, 404);
}

TEST_F(DocumentsTest, deleting_a_document_keeps_a_file_another_document_still_names) {
  const auto alice = services_.sign_up("alice");
  make_base(alice, "baseA", "A");
  make_base(alice, "baseB", "B");
  add_document(alice, "baseA", "doc1", "garden.md", kPrimer);
  // A second record, in another base, names the file already uploaded for doc1; nothing is
  // uploaded again, so two documents now share one stored object.
  auto saved = call("POST", "/saveDocument", document("doc2", "baseB", "garden.md", "upload/garden.md"), alice);
  ASSERT_EQ(saved->status, 200) << saved->body;
  ASSERT_EQ(index(alice, "baseB", "doc2").status, 200);
  ASSERT_EQ(call("DELETE", "/deleteDocument", {{"documentId", "doc1"}, {"baseId", "baseA"}, {"path", "upload/garden.md"}}, alice)
                ->status,
            200);
  // The base itself remains, so its listing answers 200 with nothing in it rather than 404.
  EXPECT_TRUE(list("/listDocuments/baseA", alice).empty());
  EXPECT_EQ(list("/listSegments/doc2", alice).empty(), false);
  // Indexing again still finds the file.
  EXPECT_EQ(event_data(index(alice, "baseB", "doc2").body).back(), "[DONE]");
}

TEST_F(DocumentsTest, one_user_never_reaches_another_users_bases_documents_or_answers) {
  const auto alice = services_.sign_up("alice");
  const auto bob = services_.sign_up("bob");
  make_base(alice, "shared-id", "Alice's");
  add_document(alice, "shared-id", "doc1", "garden.md", kPrimer);

  // Bob sees none of it, and his writes with the same ids touch only his own rows.
  const struct {
    // The table is used twice: with Bob's token each request gets the status given here, and
    // without a token each gets 401. Bob is told 404, not 403, so the answer does not reveal that
    // the id exists for someone else.
    const char* method;
    std::string path;
    Json body;
    int status;
  } cases[] = {
      {"GET", "/listDocuments/shared-id", nullptr, 404},
      {"GET", "/listSegments/doc1", nullptr, 404},
      {"DELETE", "/deleteBase/shared-id", nullptr, 404},
      {"DELETE", "/deleteDocument", {{"documentId", "doc1"}, {"baseId", "shared-id"}, {"path", "upload/garden.md"}}, 404},
      {"POST", "/saveDocument", Json{{"id", "doc9"}, {"baseId", "shared-id"}, {"name", "x.md"}, {"path", "upload/x.md"}}, 404},
      {"POST", "/indexDocument", Json{{"documentId", "doc1"}, {"baseId", "shared-id"}, {"path", "upload/garden.md"}}, 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    expect_error(call(c.method, c.path, c.body, bob), c.status);
  }
  // Bob's list need not be empty, since it also holds the built-in base.
  for (const auto& base : list("/getBases", bob)) EXPECT_NE(base["id"], "shared-id");
  int status = 0;
  ask("shared-id", "tomatoes", bob, &status);
  EXPECT_EQ(status, 404);
  // The completion path accepts callers without a token, so the refusal is a 404 for the base and
  // not the 401 of the document paths.
  ask("shared-id", "tomatoes", "", &status);
  EXPECT_EQ(status, 404);

  // Bob's own base with the same id is his alone.
  make_base(bob, "shared-id", "Bob's");
  // A base is identified by its user together with its id. Had Bob's save reached Alice's row, he
  // would see her document or she would see his name for the base.
  EXPECT_TRUE(list("/listDocuments/shared-id", bob).empty());
  EXPECT_EQ(list("/listDocuments/shared-id", alice).size(), 1u);
  EXPECT_EQ(list("/getBases", alice)[0]["name"], "Alice's");

  // Every path needs a token.
  for (const auto& c : cases) expect_error(call(c.method, c.path, c.body, ""), 401);
  // These two would succeed for Bob, so they are not in the table and their missing token is
  // checked here.
  expect_error(call("GET", "/getBases", nullptr, ""), 401);
  expect_error(call("POST", "/saveBase", {{"id", "x"}, {"name", "x"}}, ""), 401);
}

TEST_F(DocumentsTest, documents_must_name_a_readable_type_in_the_upload_folder) {
  const auto alice = services_.sign_up("alice");
  make_base(alice, "baseA", "A");
  // An unreadable type or a path that climbs with ".." gives 400; a well-formed path in another
  // folder gives 403. The last case starts with "upload/" and is still refused, so comparing the
  // prefix is not enough.
  const struct {
    const char* name;
    const char* path;
    int status;
  } cases[] = {
      {"a.exe", "upload/a.exe", 400},
      {"a.md", "../a.md", 400},
      {"a.md", "avatars/a.md", 403},
      {"a.md", "upload/../../a.md", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The id "d" can be reused because none of these saves may succeed.
    expect_error(call("POST", "/saveDocument", document("d", "baseA", c.name, c.path), alice), c.status);
  }
}

TEST_F(DocumentsTest, questions_are_answered_by_quoting_the_segment_that_holds_the_answer) {
  const auto alice = services_.sign_up("alice");
  make_base(alice, "baseA", "花园");
  add_document(alice, "baseA", "doc1", "garden.md", kPrimer);
  // A second document on unrelated subjects makes the expected document name meaningful: the
  // answer has to be picked from the right one.
  add_document(alice, "baseA", "doc2", "other.txt", "Bicycles need their chains oiled every month.\n\nRain jackets keep riders dry.");
  const struct {
    const char* question;
    const char* quoted;
    const char* document;
  } cases[] = {
      {"How many hours of sun do tomatoes need?", "six hours of direct sun", "garden.md"},
      {"什么时候播种番茄？", "番茄的最佳播种时间", "garden.md"},
      {"堆肥需要怎样打理？", "堆肥需要定期翻动", "garden.md"},
      {"How often should a chain be oiled?", "chains oiled every month", "other.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const auto reply = ask("baseA", c.question, alice);
    // The first passage runs from the first "> " to the next blank line, and the quoted text must
    // start before that line. If the text is missing, find gives npos, the largest value, and the
    // comparison fails. If no blank line follows, npos becomes the bound and any place where the
    // text was found passes.
    const auto first_quote = reply.find("> ");
    ASSERT_NE(first_quote, std::string::npos) << "reply: " << reply;
    // The best passage comes first, with its document's name.
    EXPECT_LT(reply.find(c.quoted), reply.find("\n\n", first_quote)) << reply;
    EXPECT_NE(reply.find(c.document), std::string::npos) << reply;
  }
  // A subject found in neither document still answers 200, with a reply saying that nothing was
  // found.
  EXPECT_NE(ask("baseA", "量子色动力学", alice).find("没有找到"), std::string::npos);
}

TEST_F(DocumentsTest, built_in_bases_are_indexed_at_start_readable_by_all_and_changed_by_none) {
  const auto alice = services_.sign_up("alice");
  const auto bases = list("/getBases", alice);
  // A new user owns no bases, so the only one listed is built in.
  ASSERT_EQ(bases.size(), 1u);
  EXPECT_EQ(bases[0]["id"], "builtinBaseForTests01");
  EXPECT_EQ(bases[0]["builtin"], true);
  // No test code has asked for indexing, so the status "indexed" comes from the start of the
  // services.
  const auto docs = list("/listDocuments/builtinBaseForTests01", alice);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0]["status"], "indexed");
  // The service picks the id of a built-in document, so it is read from the listing.
  EXPECT_FALSE(list("/listSegments/" + docs[0]["id"].get<std::string>(), alice).empty());

  // Refused with 403 rather than the 404 for another user's base, as everyone may see this one.
  expect_error(call("POST", "/saveBase", {{"id", "builtinBaseForTests01"}, {"name", "mine"}}, alice), 403);
  expect_error(call("DELETE", "/deleteBase/builtinBaseForTests01", nullptr, alice), 403);
  expect_error(call("POST", "/saveDocument", document("d", "builtinBaseForTests01", "a.md", "upload/a.md"), alice), 403);

  // Anyone may ask them, signed in or not.
  EXPECT_NE(ask("builtinBaseForTests01", "潮汐是由什么引起的？", "").find("月球的引力"), std::string::npos);
  EXPECT_NE(ask("builtinBaseForTests01", "How often is high water?", alice).find("twelve hours"), std::string::npos);
  // A restart does not index unchanged documents again, nor duplicate them.
  services_.restart();
  // Alice's token is used again after the restart, so this also needs her sign-in to survive it.
  EXPECT_EQ(list("/listDocuments/builtinBaseForTests01", alice).size(), 1u);
}

TEST_F(DocumentsTest, the_avatar_update_is_for_named_administrators_and_restores_missing_pictures) {
  TempDir data;
  auto settings = test_settings(data.path());
  const auto catalog = data.path() / "catalog.json";
  // The stream is a temporary that closes at the end of the statement, so the catalog is complete
  // on disk before the services start. Its three avatars are a seeded picture, a path with no seed
  // picture, and a value that is not a path.
  std::ofstream(catalog) << R"([{"id":"Ax1","name":"A","avatar":"avatars/fixture.png"},)"
                            R"({"id":"Ax2","name":"B","avatar":"avatars/never-seeded.png"},)"
                            R"({"id":"Ax3","name":"C","avatar":"1f916"}])";
  settings.catalog_file = catalog.string();
  TestServices services(settings);
  const auto admin = services.sign_up("admin");
  const auto user = services.sign_up("someone");
  const auto update = [&](const std::string& token) {
    return services.request("POST", "/chat/admin/updateChatAssistantsAvatar", "", token);
  };
  // No token gives 401; a signed-in user who is not an administrator gives 403.
  expect_error(update(""), 401);
  expect_error(update(user), 403);
  // Removed directly on disk, so the picture is missing from the store while its seed is still
  // there to copy.
  fs::remove(data.path() / "objects" / "avatars" / "fixture.png");

  auto answer = update(admin);
  ASSERT_EQ(answer->status, 200) << answer->body;
  // fixture.png is copied back from the seed and never-seeded.png is drawn. The third assistant
  // appears in none of the counts, which add up to 2.
  EXPECT_EQ(json_of(answer)["result"], (Json{{"present", 0}, {"copied", 1}, {"drawn", 1}}));
  EXPECT_EQ(services.object_store().Get("/avatars/fixture.png")->status, 200);
  auto drawn = services.object_store().Get("/avatars/never-seeded.png");
  ASSERT_EQ(drawn->status, 200);
  // The eight bytes that open every PNG file; the explicit length takes exactly those.
  EXPECT_EQ(drawn->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // A second run finds both pictures in place and changes nothing, so the update can be repeated.
  EXPECT_EQ(json_of(update(admin))["result"], (Json{{"present", 2}, {"copied", 0}, {"drawn", 0}}));
}

}  // namespace
}  // namespace quorvel::services::testing
