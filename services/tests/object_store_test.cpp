// The object store: reads by path, writes only through pre-signed URLs from the chat service,
// no path outside its folder, seeded without overwriting.
#include <fstream>

#include "core/object_paths.hpp"
#include "support/test_services.hpp"

namespace quorvel::services::testing {
namespace {

namespace fs = std::filesystem;

// The helpers follow an upload through its two servers: the chat service signs a path, then the
// object store takes or returns the bytes. The running services and their data folder come from
// the base fixture.
class ObjectStoreTest : public ServicesTest {
protected:
  // The signature answer for `path` as `token`.
  httplib::Result sign(const std::string& path, const std::string& token) {
    // The path travels as the bare text body of the request and the token as a header, so a test
    // can send any path or token unchanged.
    auto client = services_.chat();
    return client.Post("/quorvel/storage/getPostUrlSignature", httplib::Headers{{"X-Access-Token", token}}, path,
                       "text/plain");
  }
  std::string signed_url(const std::string& path, const std::string& token) {
    auto answer = sign(path, token);
    // An EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value. A
    // refused request is reported here with the answer's body.
    EXPECT_EQ(json_of(answer)["success"], true) << (answer ? answer->body : "no answer");
    return json_of(answer)["result"]["url"].get<std::string>();
  }
  // The object path a signature answer writes, as a request target.
  std::string stored_target(const std::string& path, const std::string& token) {
    // This signs the path once more only to learn where the object lies. It works because the same
    // user and name give the same path each time.
    return "/" + encode_object_path(json_of(sign(path, token))["result"]["path"].get<std::string>());
  }
  // The part of a URL of our object store after its origin.
  std::string target_of(const std::string& url) {
    const auto origin = "http://127.0.0.1:" + std::to_string(services_.services().object_store_port());
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" check.
    EXPECT_EQ(url.rfind(origin, 0), 0u) << url;
    // What is left begins with the slash after the port and still holds the query, ready to be
    // used as a request target.
    return url.substr(origin.size());
  }
  httplib::Result put(const std::string& target, const std::string& bytes, const std::string& type = "text/plain") {
    return services_.object_store().Put(target, bytes, type);
  }
  httplib::Result get(const std::string& target) { return services_.object_store().Get(target); }
};

TEST_F(ObjectStoreTest, an_upload_through_a_signed_url_can_be_read_back) {
  const auto token = services_.sign_up("alice");
  const auto url = signed_url("upload/notes final.md", token);
  auto stored = put(target_of(url), "# Notes\n", "text/markdown");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->status, 200) << stored->body;

  const auto target = stored_target("upload/notes final.md", token);
  // The comparison takes one character more than the path, the question mark, so a URL with a
  // longer path would not pass.
  EXPECT_EQ(target_of(url).substr(0, target.size() + 1), target + "?");
  auto read = get(target);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->status, 200);
  EXPECT_EQ(read->body, "# Notes\n");
  // Only the start of the header is compared, which leaves room for parameters such as a charset
  // after the type.
  EXPECT_EQ(read->get_header_value("Content-Type").rfind("text/markdown", 0), 0u);
  EXPECT_EQ(read->get_header_value("X-Content-Type-Options"), "nosniff");

  // A path sent as a JSON string names the same object.
  EXPECT_EQ("/" + encode_object_path(json_of(sign("\"upload/notes final.md\"", token))["result"]["path"].get<std::string>()), target);

  // The URL may be used again until it expires, replacing the object.
  EXPECT_EQ(put(target_of(url), "# Notes v2\n")->status, 200);
  EXPECT_EQ(get(target)->body, "# Notes v2\n");
}

TEST_F(ObjectStoreTest, wrong_path_tampered_missing_or_expired_signatures_are_refused) {
  const auto token = services_.sign_up("alice");
  const auto target = target_of(signed_url("upload/a.txt", token));
  // The query keeps its question mark, so it can be put behind another path as it is.
  const auto query = target.substr(target.find('?'));
  const auto a_path = target.substr(0, target.find('?'));
  // The path ends in "a.txt", five characters, so swapping those for "b.txt" names a neighbour in
  // the same folder.
  const auto b_path = a_path.substr(0, a_path.size() - 5) + "b.txt";
  std::string tampered = target;
  // The last character becomes '0', or '1' if it was '0' already, so the text differs from the
  // signed one but keeps its length.
  tampered.back() = tampered.back() == '0' ? '1' : '0';
  std::string later = target;
  // "expires=" is eight characters long, so this overwrites the first digit of the expiry:
  // 1700000000 would become 9700000000. The signature stays that of the old expiry.
  later.replace(later.find("expires=") + 8, 1, "9");

  const struct {
    const char* what;
    std::string target;
  } cases[] = {
      {"the signature of another path", b_path + query},
      {"a changed signature", tampered},
      {"a changed expiry", later},
      {"no signature", a_path + "?expires=9999999999"},
      {"no query at all", a_path},
      {"a signature that is not hex", a_path + "?expires=9999999999&signature=zz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_error(put(c.target, "forged"), 403);
  }
  // The refused uploads must not have written anything either, under the signed path or its
  // neighbour.
  EXPECT_EQ(get(a_path)->status, 404);
  EXPECT_EQ(get(b_path)->status, 404);

  // The services' clock is moved one step past the lifetime, so the untouched URL now fails for
  // its age alone.
  services_.advance_clock(services_.settings().signed_url_lifetime.count() + 1);
  expect_error(put(target, "too late"), 403);
  EXPECT_EQ(get(a_path)->status, 404);
}

TEST_F(ObjectStoreTest, signatures_need_a_token_a_clean_path_and_the_upload_folder) {
  const auto token = services_.sign_up("alice");
  // The path is a good one, so the empty token is the only reason for the refusal.
  expect_error(sign("upload/a.txt", ""), 401);
  // Two refusals are told apart: 400 for a path that is malformed or tries to climb, 403 for a
  // well-formed path outside the upload folder.
  const struct {
    const char* path;
    int status;
  } cases[] = {
      {"../outside.txt", 400},         {"upload/../../etc/passwd", 400}, {"upload//a.txt", 400},
      {"upload/./a.txt", 400},         {"/upload/a.txt", 400},           {"upload\\..\\a.txt", 400},
      {"", 400},                       {"a.txt", 403},                   {"avatars/fixture.png", 403},
      {"releases/latest.json", 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    expect_error(sign(c.path, token), c.status);
  }
}

TEST_F(ObjectStoreTest, two_users_uploading_the_same_name_keep_their_own_files) {
  const auto alice = services_.sign_up("alice");
  const auto bob = services_.sign_up("bob");
  EXPECT_EQ(put(target_of(signed_url("upload/report.pdf", alice)), "alice's report", "application/pdf")->status, 200);
  EXPECT_EQ(put(target_of(signed_url("upload/report.pdf", bob)), "bob's report", "application/pdf")->status, 200);
  const auto alices = stored_target("upload/report.pdf", alice);
  const auto bobs = stored_target("upload/report.pdf", bob);
  // The path in the signature answer depends on the user as well as on the name, which is what
  // keeps the two reports apart.
  EXPECT_NE(alices, bobs);
  EXPECT_EQ(get(alices)->body, "alice's report");
  EXPECT_EQ(get(bobs)->body, "bob's report");
  // Nothing lands at the bare name, and each user's folder is the same after a restart.
  EXPECT_EQ(get("/upload/report.pdf")->status, 404);
  // The token from before the restart is used again after it, so neither the sign-in nor the
  // user's folder may live in memory only.
  services_.restart();
  EXPECT_EQ(stored_target("upload/report.pdf", alice), alices);
}

TEST_F(ObjectStoreTest, reads_never_leave_the_store_folder) {
  // A file beside the store's folder that a traversal would reach.
  std::ofstream(data_.path() / "services.secret") << "secret";
  // The targets mix plain and percent-encoded dots (%2e) and slashes (%2f), an encoded NUL before
  // a second extension, an invalid escape, and folders asked for as if they were objects.
  const char* targets[] = {
      "/../services.secret",        "/%2e%2e/services.secret",     "/upload/%2e%2e/%2e%2e/services.secret",
      "/upload/..%2f..%2fservices.secret", "/%2fetc%2fpasswd",     "/upload/seeded.txt%00.png",
      "/upload/%zz",                "/services.sqlite3",           "/upload",
      "/",
  };
  for (const auto* target : targets) {
    SCOPED_TRACE(target);
    auto read = get(target);
    ASSERT_TRUE(read);
    // Both statuses are fine, as a target may be refused as malformed or simply name no object.
    EXPECT_TRUE(read->status == 400 || read->status == 404) << read->status;
    EXPECT_EQ(read->body.find("secret\""), std::string::npos);
    EXPECT_NE(read->body, "secret");
  }
}

TEST_F(ObjectStoreTest, seeded_files_are_served_and_never_replace_existing_objects) {
  auto avatar = get("/avatars/fixture.png");
  ASSERT_TRUE(avatar);
  EXPECT_EQ(avatar->status, 200);
  EXPECT_EQ(avatar->get_header_value("Content-Type"), "image/png");

  // An object that has changed since it was seeded stays as it is at the next start.
  std::ofstream(data_.path() / "objects" / "upload" / "seeded.txt", std::ios::trunc) << "changed since";
  // The restart runs the seeding again over a folder that already holds this file.
  services_.restart();
  EXPECT_EQ(get("/upload/seeded.txt")->body, "changed since");
}

TEST_F(ObjectStoreTest, an_object_over_the_size_limit_is_refused_and_not_stored) {
  // The lower limit needs services of its own. The folder is declared before them, so it is
  // removed only after they have shut down.
  TempDir data;
  auto settings = test_settings(data.path());
  settings.max_object_bytes = 1024;
  TestServices small(settings);
  const auto token = small.sign_up("alice");
  auto answer = small.chat().Post("/quorvel/storage/getPostUrlSignature", httplib::Headers{{"X-Access-Token", token}},
                                  "upload/big.bin", "text/plain");
  const auto url = json_of(answer)["result"]["url"].get<std::string>();
  const auto target = url.substr(url.find('/', 8));
  // The signature is valid and 4096 bytes exceed the limit of 1024, so only the size can cause the
  // refusal.
  auto stored = small.object_store().Put(target, std::string(4096, 'x'), "application/octet-stream");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->status, 413);
  EXPECT_EQ(small.object_store().Get(target.substr(0, target.find('?')))->status, 404);
  // The refusal does not use up the URL: 1000 bytes through the same one are within the limit and
  // are stored.
  EXPECT_EQ(small.object_store().Put(target, std::string(1000, 'x'), "application/octet-stream")->status, 200);
}

TEST_F(ObjectStoreTest, a_public_url_setting_names_the_origin_of_signed_urls) {
  TempDir data;
  auto settings = test_settings(data.path());
  // Nothing connects to this host; the test only reads the text of the URL.
  settings.public_url = "https://objects.example.test";
  TestServices services(settings);
  const auto token = services.sign_up("alice");
  auto answer = services.chat().Post("/quorvel/storage/getPostUrlSignature", httplib::Headers{{"X-Access-Token", token}},
                                     "upload/a b.png", "text/plain");
  const auto url = json_of(answer)["result"]["url"].get<std::string>();
  EXPECT_EQ(url.rfind("https://objects.example.test/upload/", 0), 0u) << url;
  // The start and the end of the path are checked separately because the part between them depends
  // on the user. The space must arrive as %20.
  EXPECT_NE(url.find("/a%20b.png?expires="), std::string::npos) << url;
}

}  // namespace
}  // namespace quorvel::services::testing
