// Shared conversations, their views, comments and saves. A conversation is public once
// published; the delete key given to its publisher (only its hash is kept) is the one right to
// delete it. Views are kept per viewer, saves per user, so neither can be counted twice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/sqlite.hpp"

namespace quorvel::services {

struct ShareItem {
  std::string from;  // "human" or "gpt"
  std::string value;
};

struct SharedConversation {
  std::string id;
  std::string title;
  std::optional<std::string> avatar;
  std::vector<ShareItem> items;
  std::int64_t created_at_ms = 0;
  std::int64_t views = 0;
  std::int64_t saves = 0;
  std::int64_t comments = 0;
};

struct ShareComment {
  std::int64_t id = 0;
  std::int64_t position = 0;
  std::string content;
  std::int64_t created_at_ms = 0;
  std::string username;
};

class ShareStore {
public:
  explicit ShareStore(Database& db) : db_(db) {}

  // Stores a new conversation under `id` with the hash of its delete key.
  Status publish(const SharedConversation& conversation, const std::string& delete_key_hash);
  // Newest first, at most `limit`; items are left empty (a summary needs none).
  Result<std::vector<SharedConversation>> newest(std::int64_t limit);
  // With items and counts; nullopt when there is no such conversation.
  Result<std::optional<SharedConversation>> find(const std::string& id);
  // The stored hash of the delete key; nullopt when there is no such conversation.
  Result<std::optional<std::string>> delete_key_hash(const std::string& id);
  // Removes the conversation with its views, comments and saves; false when it did not exist.
  Result<bool> remove(const std::string& id);

  // Records one view per (conversation, viewer); the number of views afterwards.
  Result<std::int64_t> count_view(const std::string& id, const std::string& viewer);

  Result<std::vector<ShareComment>> comments(const std::string& id);
  Result<ShareComment> add_comment(const std::string& id, std::int64_t user, std::int64_t position,
                                   const std::string& content, std::int64_t now_ms);

  Result<bool> is_saved(const std::string& id, std::int64_t user);
  // Idempotent: saving twice keeps the first date, unsaving an unsaved one changes nothing.
  Status set_saved(const std::string& id, std::int64_t user, bool saved, std::int64_t now_ms);
  // The user's saved conversations, most recently saved first, as summaries.
  Result<std::vector<SharedConversation>> saved_by(std::int64_t user);

private:
  Result<std::vector<SharedConversation>> summaries(Statement& query);
  Database& db_;
};

}  // namespace quorvel::services
