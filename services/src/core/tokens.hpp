// Access tokens: "<id>.<secret>", both random. The database keeps the id and a hash of the
// secret only, so a copy of it grants no access; the secret is compared in constant time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::services {

struct IssuedToken {
  std::string token;        // given to the client once
  std::string id;           // stored
  std::string secret_hash;  // stored, hex
};

IssuedToken issue_token();

struct TokenParts {
  std::string id;
  std::string secret;
};

// Splits a token as the client sent it; nullopt when it cannot be one of ours.
std::optional<TokenParts> split_token(std::string_view token);

// Hex of a keyed-free BLAKE2b hash of the secret.
std::string hash_secret(std::string_view secret);

// Constant-time equality of two equally long hex hashes.
bool same_hash(const std::string& a, const std::string& b);

// Random bytes as lower-case hex.
std::string random_hex(std::size_t bytes);

}  // namespace quorvel::services
