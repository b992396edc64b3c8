// The painting proxy's history: every finished picture is a file in the object store
// ("paintings/<group>/<id>.<ext>") and a row with its settings in SQLite. Rows are read and
// deleted only for their owner; pictures made without signing in belong to nobody in
// particular and are shared by every anonymous caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "objects/object_store.hpp"
#include "storage/sqlite.hpp"

namespace quorvel::services {

using Owner = std::optional<std::int64_t>;

struct NewPicture {
  std::string id;
  std::string bytes;      // a checked PNG or JPEG
  std::string extension;  // ".png" or ".jpg"
  // The history fields besides id, path and createdAt: prompt, tags, cfgScale, steps, seed,
  // model, width, height (and whatever else helps to repeat the picture).
  nlohmann::ordered_json settings;
};

class PaintingStore {
public:
  PaintingStore(Database& db, ObjectStore& objects) : db_(db), objects_(objects) {}

  // Stores a request's pictures as one group: all files and rows, or (on any failure) none.
  Status save_group(const Owner& owner, const std::string& group_id, const std::vector<NewPicture>& pictures,
                    std::int64_t now_ms);

  // One page of groups, newest first: [{id, images: [{id, path, createdAt, ...settings}]}].
  Result<nlohmann::ordered_json> history(const Owner& owner, std::int64_t limit, std::int64_t page);

  // Deletes the owner's pictures among `ids` (rows and files); returns how many went.
  Result<std::int64_t> remove(const Owner& owner, const std::vector<std::string>& ids);

private:
  Database& db_;
  ObjectStore& objects_;
};

// "2026-12-15T10:30:00.123Z" for a time in milliseconds since the epoch.
std::string iso_time(std::int64_t millis);

}  // namespace quorvel::services
