/*
 * Checks, decodes and encodes object paths purely as text, without touching the file system.
 * `object_path_from_target` strips and decodes a request target before handing it to
 * `check_object_path`, so the rules apply to the decoded bytes. The folder helpers split at the
 * first slash and expect a path that has passed that check.
 */
#include "core/object_paths.hpp"

#include <array>

namespace quorvel::services {

namespace {

constexpr std::size_t kMaxPathBytes = 1024;
constexpr std::size_t kMaxSegmentBytes = 255;
// Uploads from the front end (documents, edited pictures) all go to "upload/"; the other
// folders (avatars, gallery, releases) are filled by the service itself.
constexpr std::array<std::string_view, 1> kWritableFolders{"upload"};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Error bad_path(std::string why) { return {ErrorKind::InvalidValue, "object path " + std::move(why)}; }

}  // namespace

Result<std::string> check_object_path(std::string_view path) {
  if (path.empty()) return bad_path("is empty");
  if (path.size() > kMaxPathBytes) return bad_path("is longer than 1024 bytes");
  std::size_t start = 0;
  // The loop also runs when `start` equals the size, so "a/" yields an empty last segment and is
  // refused. After a last segment without a slash, `start` is size + 1 and the loop ends.
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const auto segment = path.substr(start, end - start);
    if (segment.empty()) return bad_path("has an empty segment");
    if (segment == "." || segment == "..") return bad_path("may not contain '.' or '..' segments");
    if (segment.size() > kMaxSegmentBytes) return bad_path("has a segment longer than 255 bytes");
    for (const unsigned char c : segment) {
      if (c < 0x20 || c == 0x7f || c == '\\') return bad_path("contains a control character or backslash");
    }
    start = end + 1;
  }
  return std::string(path);
}

Result<std::string> object_path_from_target(std::string_view target) {
  // Cut before decoding, so an escaped "%3F" stays part of the path.
  if (const auto query = target.find_first_of("?#"); query != std::string_view::npos) target = target.substr(0, query);
  // Drops one slash only: "//a" becomes "/a", whose empty first segment is refused later.
  if (!target.empty() && target.front() == '/') target.remove_prefix(1);
  std::string decoded;
  decoded.reserve(target.size());
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (target[i] != '%') {
      decoded += target[i];
      continue;
    }
    if (i + 2 >= target.size() || hex_value(target[i + 1]) < 0 || hex_value(target[i + 2]) < 0) {
      return bad_path("has a bad percent escape");
    }
    // "%2F" gives 2 * 16 + 15 = 47, a slash that then separates segments, and "%2e%2e" becomes
    // "..", which the check refuses. Decoding happens once, so "%252e" ends as the literal "%2e".
    decoded += static_cast<char>(hex_value(target[i + 1]) * 16 + hex_value(target[i + 2]));
    i += 2;
  }
  if (decoded.find('\0') != std::string::npos) return bad_path("contains a NUL byte");
  return check_object_path(decoded);
}

std::string encode_object_path(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : path) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~' || c == '/';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
  return out;
}

bool is_writable_object_path(std::string_view path) {
  const auto folder = path.substr(0, path.find('/'));
  // Without a slash, `find` gives npos and `folder` is the whole path, so a bare "upload" is
  // refused.
  if (folder.size() == path.size()) return false;  // a folder is required
  for (const auto writable : kWritableFolders) {
    if (folder == writable) return true;
  }
  return false;
}

std::string in_user_folder(std::string_view path, std::string_view user_folder) {
  const auto slash = path.find('/');
  // "upload/report.pdf" with folder "u7" becomes "upload/u7/report.pdf". Without a slash, npos + 1
  // wraps to 0 and the user's folder would end up as the top folder.
  return std::string(path.substr(0, slash + 1)) + std::string(user_folder) + "/" + std::string(path.substr(slash + 1));
}

}  // namespace quorvel::services
