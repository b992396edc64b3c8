// Accounts and their access tokens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "storage/sqlite.hpp"

namespace quorvel::services {

struct StoredUser {
  std::int64_t id = 0;
  std::string username;
  std::string password_hash;
};

struct StoredToken {
  std::int64_t user_id = 0;
  std::string username;
  std::string secret_hash;  // hex
  std::int64_t expires_at = 0;  // seconds since the epoch
};

class UserStore {
public:
  explicit UserStore(Database& db) : db_(db) {}

  // The new user's id; Conflict when the name is taken.
  Result<std::int64_t> create(const std::string& username, const std::string& password_hash, std::int64_t now);
  Result<std::optional<StoredUser>> find(const std::string& username);

  Status add_token(const std::string& token_id, std::int64_t user_id, const std::string& secret_hash,
                   std::int64_t expires_at);
  Result<std::optional<StoredToken>> token(const std::string& token_id);
  Status delete_token(const std::string& token_id);
  Status delete_expired_tokens(std::int64_t now);

private:
  Database& db_;
};

}  // namespace quorvel::services
