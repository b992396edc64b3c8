/*
 * Keeps pictures as files under the object store's root and as rows in the paintings table that
 * hold each file's relative path. Saving writes the files before the rows and takes the files back
 * if either step fails; deleting removes the rows first and the files after. Reading goes through
 * the rows alone and hands out paths, not picture bytes. Database work runs under the database
 * lock, while file work stays outside it.
 */
#include "painting/painting_store.hpp"

#include <ctime>
#include <filesystem>
#include <fstream>

#include "core/tokens.hpp"

namespace quorvel::services {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolder = "paintings";

// An absent owner is stored as NULL. The queries compare with IS instead of =, because in SQL NULL
// = NULL is not true and anonymous rows would never be found.
void bind_owner(Statement& statement, int index, const Owner& owner) {
  if (owner) {
    statement.bind(index, *owner);
  } else {
    statement.bind_null(index);
  }
}

Status write_file(const ObjectStore& objects, const std::string& path, const std::string& bytes) {
  const auto target = objects.root() / path;
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return Error{ErrorKind::Internal, "cannot create the picture folder"};
  // Written aside and renamed, so a reader never sees half a picture.
  const auto scratch = objects.scratch() / ("paint-" + random_hex(12));
  {
    // The stream lives only in this block, so it is closed before the rename.
    std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      fs::remove(scratch, ec);
      return Error{ErrorKind::Internal, "cannot write the picture"};
    }
  }
  fs::rename(scratch, target, ec);
  if (ec) {
    fs::remove(scratch, ec);
    return Error{ErrorKind::Internal, "cannot store the picture"};
  }
  return done();
}

void remove_file(const ObjectStore& objects, const std::string& path) {
  std::error_code ec;
  const auto file = objects.root() / path;
  fs::remove(file, ec);
  // The group's folder goes with its last picture; a folder still holding others stays.
  fs::remove(file.parent_path(), ec);
}

}  // namespace

// Adding 1000 and dropping the first digit pads the milliseconds: 5 becomes 1005 and then "005".
// The time must not lie before the epoch.
std::string iso_time(std::int64_t millis) {
  const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  const auto length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return std::string(text, length) + "." + std::to_string(1000 + millis % 1000).substr(1) + "Z";
}

Status PaintingStore::save_group(const Owner& owner, const std::string& group_id,
                                 const std::vector<NewPicture>& pictures, std::int64_t now_ms) {
  std::vector<std::string> written;
  auto undo = [&] {
    // Covers only files that were fully stored; write_file cleans up its own scratch file when it
    // fails.
    for (const auto& path : written) remove_file(objects_, path);
  };
  for (const auto& picture : pictures) {
    const auto path = std::string(kFolder) + "/" + group_id + "/" + picture.id + picture.extension;
    if (auto ok = write_file(objects_, path, picture.bytes); !ok) {
      undo();
      return ok;
    }
    written.push_back(path);
  }
  // Taken only after the files are on disk, so slow writes do not hold up other users of the
  // database.
  auto lock = db_.lock();
  auto saved = in_transaction(db_, [&]() -> Status {
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      auto insert = db_.prepare(
          "INSERT INTO paintings (id, owner_id, group_id, path, created_at, settings) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
      if (!insert) return insert.error();
      insert.value().bind(1, pictures[i].id);
      bind_owner(insert.value(), 2, owner);
      insert.value().bind(3, group_id).bind(4, written[i]).bind(5, now_ms);
      // With the replace handler, invalid UTF-8 in a prompt becomes a replacement character; the
      // default handler would throw.
      insert.value().bind(6, pictures[i].settings.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
      if (auto ran = insert.value().run(); !ran) return ran;
    }
    return done();
  });
  if (!saved) undo();
  return saved;
}

Result<nlohmann::ordered_json> PaintingStore::history(const Owner& owner, std::int64_t limit, std::int64_t page) {
  auto lock = db_.lock();
  // A group ranks by its newest row. Pages count from 0: with a limit of 20, page 2 skips 40
  // groups.
  auto groups = db_.prepare(
      "SELECT group_id FROM paintings WHERE owner_id IS ?1 GROUP BY group_id ORDER BY MAX(seq) DESC "
      "LIMIT ?2 OFFSET ?3");
  if (!groups) return groups.error();
  bind_owner(groups.value(), 1, owner);
  groups.value().bind(2, limit).bind(3, limit * page);
  auto answer = nlohmann::ordered_json::array();
  for (;;) {
    auto row = groups.value().step();
    if (!row) return row.error();
    if (!row.value()) break;
    answer.push_back({{"id", groups.value().text(0)}, {"images", nlohmann::ordered_json::array()}});
  }
  for (auto& group : answer) {
    auto images = db_.prepare(
        "SELECT id, path, created_at, settings FROM paintings WHERE owner_id IS ?1 AND group_id = ?2 ORDER BY seq");
    if (!images) return images.error();
    bind_owner(images.value(), 1, owner);
    images.value().bind(2, group["id"].get<std::string>());
    for (;;) {
      auto row = images.value().step();
      if (!row) return row.error();
      if (!row.value()) break;
      auto& statement = images.value();
      nlohmann::ordered_json image{
          {"id", statement.text(0)}, {"path", statement.text(1)}, {"createdAt", iso_time(statement.integer(2))}};
      // Parsing without exceptions yields a discarded value for bad text, so such a picture is
      // still listed, just without its settings. Settings keys replace fields of the same name set
      // above.
      const auto settings = nlohmann::ordered_json::parse(statement.text(3), nullptr, false);
      if (settings.is_object()) image.update(settings);
      group["images"].push_back(std::move(image));
    }
  }
  return answer;
}

// Ids that are unknown or belong to another owner are passed over without an error and are not
// counted. An id given twice counts once, since the second DELETE finds no row.
Result<std::int64_t> PaintingStore::remove(const Owner& owner, const std::vector<std::string>& ids) {
  std::vector<std::string> paths;
  {
    auto lock = db_.lock();
    auto removed = in_transaction(db_, [&]() -> Status {
      for (const auto& id : ids) {
        auto remove = db_.prepare("DELETE FROM paintings WHERE id = ?1 AND owner_id IS ?2 RETURNING path");
        if (!remove) return remove.error();
        remove.value().bind(1, id);
        bind_owner(remove.value(), 2, owner);
        auto row = remove.value().step();
        if (!row) return row.error();
        if (row.value()) paths.push_back(remove.value().text(0));
        if (auto rest = remove.value().run(); !rest) return rest;
      }
      return done();
    });
    if (!removed) return removed.error();
  }
  // Reached only when the transaction succeeded, so a failed deletion leaves every file in place
  // for the rows that still name it.
  for (const auto& path : paths) remove_file(objects_, path);
  return static_cast<std::int64_t>(paths.size());
}

}  // namespace quorvel::services
