// The pictures the editor's file manager browses: an "input" and an "output" folder below the
// data folder. Names are single path components; anything that could leave the folder (a
// slash, "..", a control character, a symbolic link pointing elsewhere) is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace quorvel::services::inpaint {

struct MediaEntry {
  std::string name;
  int width = 0;
  int height = 0;
  double ctime = 0;  // seconds since the epoch
  double mtime = 0;
};

struct MediaFile {
  std::string bytes;
  std::string media_type;
};

// Refuses empty names, names over 255 bytes, "." and "..", hidden names, separators and
// control characters.
Status check_media_name(std::string_view name);

class MediaFolders {
public:
  // Creates <root>/input and <root>/output when missing.
  static Result<MediaFolders> open(const std::filesystem::path& root);

  // Pictures of "input" or "output", newest first; other files are left out.
  Result<std::vector<MediaEntry>> list(std::string_view tab) const;

  Result<MediaFile> read(std::string_view tab, std::string_view name) const;

  // Writes into "output" under the name, or under "name-2.ext", "name-3.ext"… when taken, and
  // returns the name used.
  Result<std::string> save(std::string_view name, std::string_view bytes) const;

private:
  explicit MediaFolders(std::filesystem::path root) : root_(std::move(root)) {}
  Result<std::filesystem::path> folder(std::string_view tab) const;
  Result<std::filesystem::path> inside(std::string_view tab, std::string_view name) const;
  std::filesystem::path root_;
};

}  // namespace quorvel::services::inpaint
