/*
 * Checks the access token of a request in order: present, well-formed, known with a matching
 * secret, not expired. An error from the token lookup is passed on unchanged.
 */
#include "chat/context.hpp"

#include "core/tokens.hpp"

namespace quorvel::services {

Result<AuthUser> authenticate(ServiceContext& ctx, const httplib::Request& req) {
  const auto header = req.get_header_value("X-Access-Token");
  if (header.empty()) return Error{ErrorKind::Unauthorized, "no X-Access-Token header"};
  const auto parts = split_token(header);
  if (!parts) return Error{ErrorKind::Unauthorized, {}};
  auto stored = ctx.users.token(parts->id);
  if (!stored) return stored.error();
  // Hashing the secret even for unknown ids keeps both cases equally slow.
  const auto presented = hash_secret(parts->secret);
  // An unknown id and a wrong secret get the same empty message, so the answer does not tell which
  // it was.
  if (!stored.value() || !same_hash(presented, stored.value()->secret_hash)) {
    return Error{ErrorKind::Unauthorized, {}};
  }
  // A token whose expires_at is 1000 is already refused at second 1000.
  if (stored.value()->expires_at <= ctx.clock.now_seconds()) {
    return Error{ErrorKind::Unauthorized, "the access token has expired"};
  }
  return AuthUser{stored.value()->user_id, stored.value()->username, parts->id};
}

}  // namespace quorvel::services
