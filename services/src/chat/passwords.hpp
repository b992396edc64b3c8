// Password hashing with libsodium's Argon2id. Hashing is deliberately slow and memory-hungry,
// so at most a few run at once however many logins arrive together.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace quorvel::services {

struct PasswordCost {
  unsigned long long operations;
  std::size_t memory_bytes;
};

class PasswordHasher {
public:
  explicit PasswordHasher(PasswordCost cost);

  // The encoded Argon2id hash (parameters and salt included, so a later change of cost still
  // verifies old hashes).
  Result<std::string> hash(std::string_view password) const;

  // True when the password matches; the comparison inside libsodium takes constant time.
  bool verify(std::string_view password, const std::string& encoded_hash) const;

  // A hash that matches no password, verified against when a user name is unknown so that
  // unknown and known names take the same time. Made at first use, not at start.
  const std::string& decoy() const;

private:
  PasswordCost cost_;
  mutable std::once_flag decoy_once_;
  mutable std::string decoy_;
};

}  // namespace quorvel::services
