// Register, login, user info and logout over real sockets.
#include "support/test_services.hpp"

namespace quorvel::services::testing {
namespace {

class AccountTest : public ServicesTest {};

Json credentials(const std::string& username, const std::string& password) {
  return {{"username", username}, {"password", password}};
}

TEST_F(AccountTest, registered_user_logs_in_and_is_recognised_until_logout) {
  auto registered = services_.request("POST", "/sys/user/register", credentials("alice", "secret1").dump());
  ASSERT_TRUE(registered);
  EXPECT_EQ(registered->status, 200);
  EXPECT_EQ(json_of(registered)["success"], true);

  auto login = services_.request("POST", "/sys/login", credentials("alice", "secret1").dump());
  const auto body = json_of(login);
  // ASSERT stops the test here when the login is refused, because the token read below needs a
  // result to be there.
  ASSERT_EQ(body["success"], true) << login->body;
  const auto token = body["result"]["token"].get<std::string>();
  EXPECT_GE(token.size(), 32u);

  auto info = services_.request("GET", "/sys/user/getUserInfo", "", token);
  EXPECT_EQ(json_of(info)["code"], 200);
  EXPECT_EQ(json_of(info)["result"]["username"], "alice");

  auto logout = services_.request("POST", "/sys/logout", "", token);
  EXPECT_EQ(json_of(logout)["success"], true);
  // The logout ends the token itself, so the same string now fails on both routes: a second logout
  // is a 401, not a repeated success.
  expect_error(services_.request("GET", "/sys/user/getUserInfo", "", token), 401);
  expect_error(services_.request("POST", "/sys/logout", "", token), 401);
}

TEST_F(AccountTest, each_login_gets_its_own_token_and_logout_ends_only_that_one) {
  services_.sign_up("bob");
  // Logs in with "password1", which therefore has to be the password sign_up gives when none is
  // named. A refused login would carry no token, and get<std::string>() would throw.
  const auto login = [&] {
    return json_of(services_.request("POST", "/sys/login", credentials("bob", "password1").dump()))["result"]["token"]
        .get<std::string>();
  };
  const auto first = login();
  const auto second = login();
  EXPECT_NE(first, second);
  // Only the first token is sent. A logout that removed the tokens by user instead of by token
  // would make the check of the second one fail.
  services_.request("POST", "/sys/logout", "", first);
  EXPECT_EQ(json_of(services_.request("GET", "/sys/user/getUserInfo", "", second))["code"], 200);
}

TEST_F(AccountTest, a_taken_name_is_refused_and_the_first_account_keeps_its_password) {
  services_.sign_up("carol", "original1");
  expect_error(services_.request("POST", "/sys/user/register", credentials("carol", "another1").dump()), 409);
  // The refused registration must leave nothing behind: "another1" still fails for carol, and
  // "original1" still works.
  expect_error(services_.request("POST", "/sys/login", credentials("carol", "another1").dump()), 401);
  EXPECT_EQ(json_of(services_.request("POST", "/sys/login", credentials("carol", "original1").dump()))["success"], true);
}

TEST_F(AccountTest, wrong_password_and_unknown_user_fail_alike) {
  services_.sign_up("dave");
  const auto wrong = services_.request("POST", "/sys/login", credentials("dave", "nope-nope").dump());
  const auto unknown = services_.request("POST", "/sys/login", credentials("nobody", "password1").dump());
  expect_error(wrong, 401);
  expect_error(unknown, 401);
  // Status and message are both the same, so the answer does not tell a caller whether the name
  // exists.
  EXPECT_EQ(json_of(wrong)["message"], json_of(unknown)["message"]);
}

TEST_F(AccountTest, registration_rejects_names_and_passwords_it_cannot_keep) {
  const struct {
    const char* what;
    std::string username;
    std::string password;
  } cases[] = {
      {"empty name", "", "password1"},
      {"name of 65 characters", std::string(65, 'n'), "password1"},
      {"name with a line feed", "eve\nadmin", "password1"},
      {"name with a trailing blank", "eve ", "password1"},
      {"name that is not UTF-8", "\xff\xfe", "password1"},
      {"password of 5 characters", "eve", "12345"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // By default dump() throws on text that is not UTF-8, so the ignore handler is what lets the
    // "\xff\xfe" row be sent at all. The -1 keeps the output on one line, as in a plain dump().
    expect_error(services_.request("POST", "/sys/user/register", credentials(c.username, c.password).dump(
                                                                      -1, ' ', false, Json::error_handler_t::ignore)),
                 400);
  }
  // A Chinese name of 64 characters is fine.
  std::string long_name;
  // The character takes three bytes in UTF-8, so this name is 192 bytes long. It passes because
  // the limit of 64 counts characters, not bytes.
  for (int i = 0; i < 64; ++i) long_name += "名";
  EXPECT_EQ(json_of(services_.request("POST", "/sys/user/register", credentials(long_name, "password1").dump()))["success"],
            true);
}

TEST_F(AccountTest, tokens_expire_after_their_lifetime) {
  const auto token = services_.sign_up("frank");
  // The first step stops 60 seconds before the end of the lifetime and the second goes 60 seconds
  // past it, so the token is tried on both sides of the limit. The successful request in between
  // must not extend the lifetime.
  services_.advance_clock(std::chrono::duration_cast<std::chrono::seconds>(services_.settings().token_lifetime).count() - 60);
  EXPECT_EQ(json_of(services_.request("GET", "/sys/user/getUserInfo", "", token))["code"], 200);
  services_.advance_clock(120);
  expect_error(services_.request("GET", "/sys/user/getUserInfo", "", token), 401);
}

TEST_F(AccountTest, forged_and_malformed_tokens_are_refused) {
  const auto token = services_.sign_up("grace");
  std::string forged = token;
  // Changes only the last character: '0' becomes '1' and anything else becomes '0', so the result
  // always differs from the real token but keeps its length and its id.
  forged.back() = forged.back() == '0' ? '1' : '0';
  const std::string cases[] = {
      forged,                                      // right id, wrong secret
      token.substr(0, token.find('.')),            // id alone
      token.substr(token.find('.')),               // secret alone, after its dot
      std::string(32, 'a') + "." + std::string(64, 'b'),  // well-formed, unknown id
      std::string("Bearer ").append(token),
      "' OR 1=1 --",
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad);
    auto info = services_.request("GET", "/sys/user/getUserInfo", "", bad);
    expect_error(info, 401);
    EXPECT_EQ(json_of(info)["code"], 401);
  }
  // Sending no token at all must end in the same 401 as a bad one.
  expect_error(services_.request("GET", "/sys/user/getUserInfo"), 401);
}

TEST_F(AccountTest, accounts_and_tokens_survive_a_restart) {
  const auto token = services_.sign_up("heidi");
  // The token from before the restart is used again without a new login, so both it and the
  // account must come from stored data, not from memory.
  services_.restart();
  EXPECT_EQ(json_of(services_.request("GET", "/sys/user/getUserInfo", "", token))["code"], 200);
}

}  // namespace
}  // namespace quorvel::services::testing
