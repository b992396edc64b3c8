// A user's sessions, messages and own agents, each kept whole as the JSON the front end sent.
// Every call takes the owner's id: rows are keyed by (owner, id), so an id chosen by one user
// can never select or change another user's row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/sqlite.hpp"

namespace quorvel::services {

class RecordStore {
public:
  explicit RecordStore(Database& db) : db_(db) {}

  Status save_session(std::int64_t user, const std::string& id, const std::string& body, std::int64_t now_ms);
  // Newest change first.
  Result<std::vector<std::string>> sessions(std::int64_t user);
  // Deletes the session and its messages; false when the user has no such session.
  Result<bool> delete_session(std::int64_t user, const std::string& id);

  // Inserts, or replaces the body of the user's message with that id, keeping its place.
  Status save_message(std::int64_t user, const std::string& id, const std::string& session_id, const std::string& body);
  // Oldest first; `limit` < 0 means all.
  Result<std::vector<std::string>> messages(std::int64_t user, const std::string& session_id, std::int64_t limit = -1,
                                            std::int64_t offset = 0);
  Result<bool> delete_message(std::int64_t user, const std::string& id);

  Status save_agent(std::int64_t user, const std::string& id, const std::string& body);
  // In the order they were first saved.
  Result<std::vector<std::string>> agents(std::int64_t user);
  Result<bool> delete_agent(std::int64_t user, const std::string& id);

private:
  Result<std::vector<std::string>> bodies(Statement& query);
  Result<bool> delete_one(const char* sql, std::int64_t user, const std::string& id);
  Database& db_;
};

}  // namespace quorvel::services
