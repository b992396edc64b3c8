// The bridge's own rules, over a shell that only records what reached it.
#include "bridge.hpp"
#include "recording_shell.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace quorvel::app {
namespace {

namespace fs = std::filesystem;

// The bridge's reply to one request. On success `value` is JSON text, such as null or a quoted
// path; on failure it is a plain message.
struct Answer {
  bool ok = false;
  std::string value;
};

// Each test gets its own folder, shell and bridge, so a path granted in one test is unknown in the
// next. bridge_ is built from shell_ and keeper_, and members are initialised in the order they
// are declared, so those two must stay above it.
class bridge_test : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("quorvel-bridge-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Sends one request and expects exactly one reply; the counter catches a lost reply as well as a
  // double one. The lambda writes to locals of this method, so the reply must come before handle
  // returns. The recording shell allows that by running its callbacks at once.
  Answer call(const std::string& json, const std::string& page = "quorvel://localhost/chat.html") {
    Answer answer;
    int replies = 0;
    bridge_.handle({page, json}, [&](bool ok, std::string value) {
      ++replies;
      answer = {ok, std::move(value)};
    });
    EXPECT_EQ(replies, 1) << json;
    return answer;
  }

  fs::path dir_;
  test::RecordingShell shell_;
  // dir_ is still empty while the members are constructed, because SetUp runs later, so this path
  // cannot be built from it.
  WindowStateKeeper keeper_{fs::temp_directory_path() / "quorvel-bridge-unused" / ".window-state"};
  Bridge bridge_{shell_, keeper_, "quorvel://localhost", {}};
};

TEST_F(bridge_test, answers_only_pages_of_the_application_origin) {
  // The first address has the origin only in its path, the second only as the start of a longer
  // host name. Neither a search nor a prefix comparison would be enough.
  for (const char* page : {"https://evil.example/quorvel://localhost/", "quorvel://localhost.evil/",
                           "http://localhost:3003/", "about:blank", ""}) {
    const Answer a = call(R"({"cmd":"clipboard.writeText","args":{"text":"x"}})", page);
    EXPECT_FALSE(a.ok) << page;
    EXPECT_EQ(a.value, "the host bridge answers only the application's own pages");
  }
  // A refused request must also leave no effect behind. The same request from the default page
  // then works, so the page address alone made the difference.
  EXPECT_TRUE(shell_.clipboard.empty());
  EXPECT_TRUE(call(R"({"cmd":"clipboard.writeText","args":{"text":"x"}})").ok);
  EXPECT_EQ(shell_.clipboard, std::vector<std::string>{"x"});
}

TEST_F(bridge_test, refuses_groups_that_are_not_compiled_in) {
  // Two of these are window commands although window.saveState is known to the bridge, so commands
  // are allowed one by one and not by their group.
  for (const char* cmd : {"shell.execute", "shell.sidecar", "http.fetch", "os.platform", "path.appDataDir",
                          "globalShortcut.register", "cli.getMatches", "window.setTitle", "window.close"}) {
    const Answer a = call(std::string(R"({"cmd":")") + cmd + R"("})");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value, "API not in the allowlist") << cmd;
  }
}

TEST_F(bridge_test, malformed_requests_are_errors) {
  // In order: no JSON, a wrong top-level type, no command, a command that is not a string, missing
  // arguments, a missing `contents` field and an unknown command.
  for (const char* json : {"", "[]", "{}", R"({"cmd":5})", R"({"cmd":"clipboard.writeText"})",
                           R"({"cmd":"fs.writeTextFile","args":{"path":"/tmp/x"}})", R"({"cmd":"nope.nothing"})"}) {
    EXPECT_FALSE(call(json).ok) << json;
  }
}

TEST_F(bridge_test, a_saved_path_is_writable_once) {
  const std::string path = (dir_ / "out.txt").string();
  shell_.dialog_answer = path;
  const Answer chosen = call(R"({"cmd":"dialog.save","args":{"defaultPath":"out.txt","filters":[
      {"name":"txt files","extensions":["txt"]},{"name":"All Files","extensions":["*"]}]}})");
  ASSERT_TRUE(chosen.ok);
  // The path comes back as a JSON string with quotes and escapes, so it is parsed before it is
  // compared.
  EXPECT_EQ(nlohmann::json::parse(chosen.value), path);
  ASSERT_EQ(shell_.last_filters.size(), 2u);
  EXPECT_EQ(shell_.last_filters[1].extensions, std::vector<std::string>{"*"});

  // "AAH/" is base64 for the three bytes 00 01 ff. They include a NUL and a byte that is not valid
  // UTF-8, so the data would not survive being handled as text.
  const std::string write = R"({"cmd":"fs.writeBinaryFile","args":{"path":")" + path + R"(","contents":"AAH/"}})";
  EXPECT_TRUE(call(write).ok);
  std::ifstream in(dir_ / "out.txt", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string("\x00\x01\xff", 3));
  // The first write used up the grant, so the very same request is now refused.
  EXPECT_FALSE(call(write).ok);
}

TEST_F(bridge_test, cancelled_dialog_answers_null_and_grants_nothing) {
  // An empty optional is how the shell reports a cancelled dialog.
  shell_.dialog_answer.reset();
  const Answer a = call(R"({"cmd":"dialog.save","args":{}})");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.value, "null");
  // The path "null" is the text of the answer above. Writing to it must fail, or the cancelled
  // dialog would have left a grant behind.
  EXPECT_FALSE(call(R"({"cmd":"fs.writeTextFile","args":{"path":"null","contents":"x"}})").ok);
}

// Folder names on Linux are bytes; a chosen path that is not UTF-8 is refused, not thrown
// out of the dialog's callback (which would end the program).
TEST_F(bridge_test, a_chosen_path_that_is_not_utf8_rejects_and_grants_nothing) {
  // Four ways to break UTF-8: a lone Latin-1 byte, an overlong form of ".", an encoded surrogate
  // and a sequence cut off after two of its three bytes.
  for (const std::string name : {std::string("caf\xe9.md"), std::string("\xc0\xae.md"), std::string("\xed\xa0\x80.md"),
                                 std::string("cut\xe2\x82")}) {
    SCOPED_TRACE(name);
    shell_.dialog_answer = (dir_ / name).string();
    const Answer a = call(R"({"cmd":"dialog.save","args":{"defaultPath":"out.md"}})");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value, "the chosen path is not UTF-8 text; choose another name or folder");
  }
  // Characters of two and four bytes are valid UTF-8, so the check must not simply demand ASCII.
  shell_.dialog_answer = (dir_ / "Notizen über 💬.md").string();
  EXPECT_TRUE(call(R"({"cmd":"dialog.save","args":{}})").ok);
}

TEST_F(bridge_test, unwritable_granted_path_rejects) {
  // The parent folder is never created. The dialog still grants the path, and the failure shows
  // only when the file is opened for writing.
  const std::string path = (dir_ / "missing-folder" / "out.txt").string();
  shell_.dialog_answer = path;
  ASSERT_TRUE(call(R"({"cmd":"dialog.save","args":{}})").ok);
  const Answer a = call(R"({"cmd":"fs.writeTextFile","args":{"path":")" + path + R"(","contents":"x"}})");
  EXPECT_FALSE(a.ok);
  EXPECT_NE(a.value.find("cannot open"), std::string::npos) << a.value;
}

TEST_F(bridge_test, shell_open_hands_over_only_vetted_addresses) {
  // The address is accepted but not passed on as it came: the list below shows that `bcc` was
  // dropped and `subject` kept. Its single entry also shows that the two refused addresses did not
  // reach the shell.
  EXPECT_TRUE(call(R"({"cmd":"shell.open","args":{"url":"mailto:a@b.c?subject=s&bcc=x@y.z"}})").ok);
  EXPECT_FALSE(call(R"({"cmd":"shell.open","args":{"url":"tel:1"}})").ok);
  EXPECT_FALSE(call(R"({"cmd":"shell.open","args":{"url":"https://a.b/ --flag"}})").ok);
  EXPECT_EQ(shell_.opened, std::vector<std::string>{"mailto:a@b.c?subject=s"});
}

TEST_F(bridge_test, save_state_mask_of_64_is_refused) {
  // A mask with an unsupported bit is rejected as a whole, and the message names the bits instead
  // of silently ignoring them.
  const Answer a = call(R"({"cmd":"window.saveState","args":{"flags":64}})");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.value, "Invalid state flags bits: 64");
}

}  // namespace
}  // namespace quorvel::app
