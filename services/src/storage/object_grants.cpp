/*
 * Claims an object path in a single SQL statement, so two users asking at once cannot both win.
 */
#include "storage/object_grants.hpp"

namespace quorvel::services {

Status ObjectGrants::grant(const std::string& path, std::int64_t user, std::int64_t now) {
  auto lock = db_.lock();
  auto insert = db_.prepare(
      "INSERT INTO objects (path, owner_id, granted_at) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(path) DO UPDATE SET granted_at = excluded.granted_at WHERE owner_id = excluded.owner_id "
      "RETURNING owner_id");
  if (!insert) return insert.error();
  insert.value().bind(1, path).bind(2, user).bind(3, now);
  auto row = insert.value().step();
  if (!row) return row.error();
  // On a clash with another owner the WHERE prevents the update, so RETURNING yields no row.
  if (!row.value()) return Error{ErrorKind::Conflict, "the object path '" + path + "' belongs to another user"};
  return insert.value().run();
}

}  // namespace quorvel::services
