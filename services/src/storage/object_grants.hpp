// Who may write an object path: the first user granted a path owns it, so one user can never
// overwrite another user's upload through a signature of their own.
#pragma once

#include <cstdint>
#include <string>

#include "storage/sqlite.hpp"

namespace quorvel::services {

class ObjectGrants {
public:
  explicit ObjectGrants(Database& db) : db_(db) {}

  // Grants `path` to `user` unless another user holds it (Conflict).
  Status grant(const std::string& path, std::int64_t user, std::int64_t now);

private:
  Database& db_;
};

}  // namespace quorvel::services
