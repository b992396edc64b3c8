// Register, login, user info and logout below "/sys".
#include <memory>
#include <string>

#include "chat/context.hpp"
#include "chat/passwords.hpp"
#include "core/envelope.hpp"
#include "core/json_input.hpp"
#include "core/text_rules.hpp"
#include "core/tokens.hpp"

namespace quorvel::services {

namespace {

struct Credentials {
  std::string username;
  std::string password;
};

// Reports the first field that fails. Length and character rules are left to
// check_new_credentials, so login does not apply them.
Result<Credentials> read_credentials(const httplib::Request& req) {
  auto body = parse_json_object(req.body);
  if (!body) return body.error();
  auto username = required_string(body.value(), "username");
  if (!username) return username.error();
  auto password = required_string(body.value(), "password");
  if (!password) return password.error();
  return Credentials{std::move(username.value()), std::move(password.value())};
}

// Runs at registration only; the first broken rule decides the message.
Status check_new_credentials(const Credentials& c) {
  // Counts characters, not bytes: "Zoë" is 3 characters in 4 bytes. An empty result means the
  // bytes are not UTF-8.
  const auto name_length = utf8_length(c.username);
  if (!name_length) return Error{ErrorKind::InvalidValue, "the user name is not valid UTF-8"};
  if (*name_length < 1 || *name_length > 64) {
    return Error{ErrorKind::InvalidValue, "the user name must have 1 to 64 characters"};
  }
  // front() and back() need a non-empty name, which the length check above ensures.
  if (has_control_characters(c.username) || c.username.front() == ' ' || c.username.back() == ' ') {
    return Error{ErrorKind::InvalidValue, "the user name may not start or end with a blank or hold control characters"};
  }
  if (c.password.size() < 6) return Error{ErrorKind::InvalidValue, "the password must have at least 6 characters"};
  if (c.password.size() > 1024) return Error{ErrorKind::InvalidValue, "the password is longer than 1024 bytes"};
  return done();
}

// Hashes before creating the user, so a failed hash leaves no account behind. A refusal by the
// user store is passed on as it comes. No token is issued here; the new user logs in separately.
void register_user(ServiceContext& ctx, const PasswordHasher& passwords, const httplib::Request& req,
                   httplib::Response& res) {
  auto credentials = read_credentials(req);
  if (!credentials) return send_error(res, credentials.error());
  if (auto valid = check_new_credentials(credentials.value()); !valid) return send_error(res, valid.error());
  auto hashed = passwords.hash(credentials.value().password);
  if (!hashed) return send_error(res, hashed.error());
  auto created = ctx.users.create(credentials.value().username, hashed.value(), ctx.clock.now_seconds());
  if (!created) return send_error(res, created.error());
  send_ok(res, {{"username", credentials.value().username}, {"userId", std::to_string(created.value())}});
}

void login(ServiceContext& ctx, const PasswordHasher& passwords, const httplib::Request& req, httplib::Response& res) {
  auto credentials = read_credentials(req);
  if (!credentials) return send_error(res, credentials.error());
  // Two levels: the Result fails when the lookup itself fails, while an unknown name is a success
  // holding no user.
  auto user = ctx.users.find(credentials.value().username);
  if (!user) return send_error(res, user.error());
  // An unknown name is checked against the decoy, so it costs a hash computation like a known one
  // and the response time does not reveal which names exist. For this the verification must run
  // before the test for a missing user.
  const auto& stored_hash = user.value() ? user.value()->password_hash : passwords.decoy();
  const bool matches = passwords.verify(credentials.value().password, stored_hash);
  // Both cases get the same answer, so it does not tell which part was wrong. The test also
  // protects the uses of the user below.
  if (!user.value() || !matches) return send_error(res, {ErrorKind::BadCredentials, {}});

  const auto now = ctx.clock.now_seconds();
  (void)ctx.users.delete_expired_tokens(now);
  // The store receives the id and the hash of the secret; the token itself appears only in the
  // response, so it cannot be shown again later.
  const auto issued = issue_token();
  // Whole seconds: a lifetime of one hour adds 3600.
  const auto expires = now + std::chrono::duration_cast<std::chrono::seconds>(ctx.settings.token_lifetime).count();
  if (auto stored = ctx.users.add_token(issued.id, user.value()->id, issued.secret_hash, expires); !stored) {
    return send_error(res, stored.error());
  }
  // The store keeps the expiry in seconds, the response gives milliseconds: 1700000000 becomes
  // 1700000000000.
  send_ok(res, {{"token", issued.token},
                {"username", user.value()->username},
                {"userId", std::to_string(user.value()->id)},
                {"expiresAt", expires * 1000}});
}

void user_info(ServiceContext& ctx, const httplib::Request& req, httplib::Response& res) {
  auto user = authenticate(ctx, req);
  if (!user) return send_error(res, user.error());
  send_ok(res, {{"username", user.value().username}, {"userId", std::to_string(user.value().id)}});
}

// Removes just the token this request came with; the user's other logins stay valid.
void logout(ServiceContext& ctx, const httplib::Request& req, httplib::Response& res) {
  auto user = authenticate(ctx, req);
  if (!user) return send_error(res, user.error());
  if (auto removed = ctx.users.delete_token(user.value().token_id); !removed) return send_error(res, removed.error());
  send_ok(res, true);
}

}  // namespace

// The handlers keep a reference to ctx, so it must outlive the server. The hasher is shared by the
// register and login handlers and lives as long as they do.
void add_account_routes(httplib::Server& server, ServiceContext& ctx) {
  const std::string base = std::string(kChatPrefix) + "/sys";
  // The memory setting is in KiB and the hasher is given bytes: 65536 becomes 67108864.
  auto passwords = std::make_shared<PasswordHasher>(PasswordCost{ctx.settings.password_operations,
                                                                 ctx.settings.password_memory_kib * 1024});
  server.Post(base + "/user/register",
              [&ctx, passwords](const auto& req, auto& res) { register_user(ctx, *passwords, req, res); });
  server.Post(base + "/login", [&ctx, passwords](const auto& req, auto& res) { login(ctx, *passwords, req, res); });
  server.Get(base + "/user/getUserInfo", [&ctx](const auto& req, auto& res) { user_info(ctx, req, res); });
  server.Post(base + "/logout", [&ctx](const auto& req, auto& res) { logout(ctx, req, res); });
}

}  // namespace quorvel::services
