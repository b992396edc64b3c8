// Password hashing with libsodium's Argon2id. Hashing is deliberately slow and memory-hungry,
// so at most a few run at once however many logins arrive together.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace quorvel::services {

// The encoded Argon2id hash (parameters and salt included).
Result<std::string> hash_password(std::string_view password);

// True when the password matches; the comparison inside libsodium takes constant time.
bool verify_password(std::string_view password, const std::string& encoded_hash);

// A hash that matches no password, verified against when a user name is unknown so that
// unknown and known names take the same time.
const std::string& decoy_password_hash();

}  // namespace quorvel::services
