// The object store's files under <data>/objects.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace quorvel::services {

class ObjectStore {
public:
  // Creates <data_dir>/objects and its scratch folder when needed.
  static Result<ObjectStore> open(const std::filesystem::path& data_dir);

  // Copies every regular file under `seed_dir` that the store does not hold yet; existing
  // objects (uploads included) are never replaced. Returns the number copied.
  Result<std::size_t> seed_from(const std::filesystem::path& seed_dir);

  // The file of a checked object path, or NotFound when there is none.
  Result<std::filesystem::path> existing_file(const std::string& path) const;

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& scratch() const { return scratch_; }

private:
  std::filesystem::path root_;
  std::filesystem::path scratch_;
};

// The folder that holds the objects of a data folder.
std::filesystem::path object_store_root(const std::filesystem::path& data_dir);

// Media type by file extension; "application/octet-stream" when unknown.
std::string object_media_type(const std::string& path);

}  // namespace quorvel::services
