/*
 * Chooses the MIME type of an asset from its key alone, without looking at the contents.
 * mime_type_for isolates the extension, lower-cases it and searches a compile-time table, falling
 * back to a generic binary type. is_html builds on that answer, so the two cannot disagree about
 * what counts as a page.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "serve_rule.hpp"

namespace quorvel::serving {
namespace {

using Entry = std::pair<std::string_view, std::string_view>;

// What a static Next.js export holds, plus the media the screens load.
constexpr std::array kMimeByExtension = {
    Entry{"html", "text/html; charset=utf-8"},
    Entry{"htm", "text/html; charset=utf-8"},
    Entry{"js", "text/javascript; charset=utf-8"},
    Entry{"mjs", "text/javascript; charset=utf-8"},
    Entry{"css", "text/css; charset=utf-8"},
    // Route payloads: the exported router accepts text/plain for them.
    Entry{"txt", "text/plain; charset=utf-8"},
    Entry{"md", "text/markdown; charset=utf-8"},
    Entry{"json", "application/json"},
    Entry{"map", "application/json"},
    Entry{"webmanifest", "application/manifest+json"},
    Entry{"xml", "application/xml"},
    Entry{"wasm", "application/wasm"},
    Entry{"pdf", "application/pdf"},
    Entry{"svg", "image/svg+xml"},
    Entry{"png", "image/png"},
    Entry{"jpg", "image/jpeg"},
    Entry{"jpeg", "image/jpeg"},
    Entry{"gif", "image/gif"},
    Entry{"webp", "image/webp"},
    Entry{"avif", "image/avif"},
    Entry{"bmp", "image/bmp"},
    Entry{"ico", "image/x-icon"},
    Entry{"woff", "font/woff"},
    Entry{"woff2", "font/woff2"},
    Entry{"ttf", "font/ttf"},
    Entry{"otf", "font/otf"},
    Entry{"mp3", "audio/mpeg"},
    Entry{"wav", "audio/wav"},
    Entry{"ogg", "audio/ogg"},
    Entry{"mp4", "video/mp4"},
    Entry{"webm", "video/webm"},
};

constexpr std::string_view kUnknown = "application/octet-stream";

}  // namespace

std::string_view mime_type_for(std::string_view key) {
  // Cutting at the last slash first keeps a dot in a folder name from counting: "/dir.html/file"
  // leaves "file", which has no extension.
  const std::size_t slash = key.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return kUnknown;
  std::string ext(name.substr(dot + 1));
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char may hold.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The table is in lower case, so "/logo.SVG" matches as "svg". The returned view points at a
  // string literal and outlives `ext`.
  for (const auto& [extension, mime] : kMimeByExtension) {
    if (extension == ext) return mime;
  }
  return kUnknown;
}

// Compares only the start, since the table's HTML type carries a charset after it.
bool is_html(std::string_view key) { return mime_type_for(key).starts_with("text/html"); }

}  // namespace quorvel::serving
