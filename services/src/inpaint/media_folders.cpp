/*
 * Keeps pictures in two fixed folders below one root and guards the way from a client's text to a
 * file path. Reading and saving go through inside(), which checks the tab, then the name, then
 * where the resolved path ends up; listing applies the name check to what it finds on disk. A file
 * counts as a picture by its leading bytes, not its extension. The object holds nothing but the
 * root path, so competing saves are settled by the file system's exclusive create.
 */
#include "inpaint/media_folders.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/text_rules.hpp"
#include "inpaint/picture_codec.hpp"

namespace quorvel::services::inpaint {

namespace fs = std::filesystem;

namespace {

Error invalid(std::string detail) { return {ErrorKind::InvalidValue, std::move(detail)}; }

Result<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{ErrorKind::NotFound, "no picture named '" + path.filename().string() + "'"};
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

double seconds(const struct timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }

}  // namespace

Status check_media_name(std::string_view name) {
  if (name.empty()) return invalid("the file name is empty");
  if (name.size() > 255) return invalid("the file name is longer than 255 bytes");
  if (name == "." || name == ".." || name.front() == '.') return invalid("the file name may not start with a dot");
  // Names go out in JSON, which only carries UTF-8; a file named otherwise (copied in by hand)
  // is left out of the list rather than breaking it.
  if (!utf8_length(name)) return invalid("the file name is not UTF-8");
  // The bytes must be unsigned: where char is signed, the bytes of a name such as "é.png" from
  // 0x80 up would be negative and fail the control character test.
  for (const unsigned char c : name) {
    if (c == '/' || c == '\\') return invalid("the file name may not contain a path separator");
    if (c < 0x20 || c == 0x7f) return invalid("the file name may not contain control characters");
  }
  return done();
}

Result<MediaFolders> MediaFolders::open(const fs::path& root) {
  std::error_code ec;
  for (const char* tab : {"input", "output"}) {
    fs::create_directories(root / tab, ec);
    if (ec) return Error{ErrorKind::Internal, "cannot create the media folder " + (root / tab).string()};
  }
  // The root is stored with its links resolved because inside() compares against resolved paths.
  // With a link left in the root, the parents would differ and valid names would be refused.
  return MediaFolders(fs::canonical(root, ec));
}

Result<fs::path> MediaFolders::folder(std::string_view tab) const {
  if (tab != "input" && tab != "output") return invalid("tab must be input or output");
  return root_ / std::string(tab);
}

Result<fs::path> MediaFolders::inside(std::string_view tab, std::string_view name) const {
  auto dir = folder(tab);
  if (!dir) return dir.error();
  if (auto checked = check_media_name(name); !checked) return checked.error();
  const auto path = dir.value() / std::string(name);
  // A link inside the folder must not lead out of it.
  std::error_code ec;
  // weakly_canonical also accepts a path whose last part does not exist yet, which save() needs
  // for a new name. A link to another file in the same folder passes, since its resolved parent is
  // still the folder.
  const auto real = fs::weakly_canonical(path, ec);
  if (ec || real.parent_path() != dir.value()) return Error{ErrorKind::Forbidden, "the file lies outside the media folder"};
  return path;
}

Result<std::vector<MediaEntry>> MediaFolders::list(std::string_view tab) const {
  auto dir = folder(tab);
  if (!dir) return dir.error();
  std::vector<MediaEntry> entries;
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(dir.value(), ec)) {
    const auto name = item.path().filename().string();
    // is_regular_file follows links, so the separate symlink test is what keeps links out of the
    // list.
    if (!check_media_name(name) || !item.is_regular_file(ec) || item.is_symlink(ec)) continue;
    std::ifstream in(item.path(), std::ios::binary);
    // The first 64 KiB are enough to find the size in most headers without loading whole pictures.
    // A JPEG whose frame header comes later is not listed.
    std::string head(64 * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer is cut to what was read, so the zero padding is not taken for
    // picture data.
    head.resize(static_cast<std::size_t>(in.gcount()));
    auto size = sniff_picture(head);
    if (!size) continue;
    struct stat info {};
    if (::stat(item.path().c_str(), &info) != 0) continue;
    entries.push_back({name, size.value().width, size.value().height, seconds(info.st_ctim), seconds(info.st_mtim)});
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.mtime > b.mtime; });
  return entries;
}

Result<MediaFile> MediaFolders::read(std::string_view tab, std::string_view name) const {
  auto path = inside(tab, name);
  if (!path) return path.error();
  auto bytes = read_file(path.value());
  if (!bytes) return bytes.error();
  auto size = sniff_picture(bytes.value());
  if (!size) return invalid(std::string(name).append(" is not a picture"));
  return MediaFile{std::move(bytes.value()), size.value().media_type};
}

Result<std::string> MediaFolders::save(std::string_view name, std::string_view bytes) const {
  if (auto checked = check_media_name(name); !checked) return checked.error();
  const fs::path wanted{std::string(name)};
  const auto stem = wanted.stem().string();
  const auto extension = wanted.extension().string();
  for (int n = 1; n < 10'000; ++n) {
    // "cat.png" is tried first, then "cat-2.png", "cat-3.png" and so on up to 9999. inside()
    // checks the candidate again because the suffix adds bytes: a 254-byte name grows to 256 and
    // is refused.
    const auto candidate = n == 1 ? std::string(name) : stem + "-" + std::to_string(n) + extension;
    auto path = inside("output", candidate);
    if (!path) return path.error();
    // O_EXCL through "x": two saves at once never write into the same file.
    std::FILE* file = std::fopen(path.value().c_str(), "wbx");
    if (!file) {
      // A taken name moves on to the next number; other failures, such as missing write
      // permission, would repeat for the next name too, so they end the loop.
      if (errno == EEXIST) continue;
      return Error{ErrorKind::Internal, "cannot write into the output folder"};
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose flushes buffered bytes, so a full disk may show up only here. The file is closed even
    // after a short write, and the exclusive create means the removal below deletes this call's
    // own file.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
      fs::remove(path.value());
      return Error{ErrorKind::Internal, "cannot write into the output folder"};
    }
    return candidate;
  }
  return Error{ErrorKind::Conflict, "too many pictures named '" + std::string(name) + "'"};
}

}  // namespace quorvel::services::inpaint
