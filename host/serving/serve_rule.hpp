// The serving rule of the embedded front end: how a request path becomes a file of the
// exported UI. Shared by the desktop host's asset scheme and the local services' UI server,
// so the product behaves the same in the window and in a browser.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::serving {

// Longest request path (before decoding) that can name an asset.
inline constexpr std::size_t kMaxRequestPathLength = 4096;

// Drops query and fragment, drops one trailing "/", percent-decodes, and maps "" to
// "/index.html". The result always starts with "/". Returns nullopt for paths that can
// never name an asset (bad percent escapes, NUL or other control bytes, backslashes,
// "." or ".." segments, paths longer than kMaxRequestPathLength).
std::optional<std::string> normalise_path(std::string_view request_path);

// Finds the asset key for a request: the path itself, else path + ".html", else
// "/index.html". nullopt when none of them exists or the path is refused by
// normalise_path (answer "not found" in both cases).
// `has_key` tells whether a key exists in the asset source.
std::optional<std::string> resolve_key(std::string_view request_path,
                                       const std::function<bool(std::string_view key)>& has_key);

// MIME type by the key's extension, case-insensitive ("text/html; charset=utf-8",
// "text/javascript; charset=utf-8", ...); "application/octet-stream" when unknown.
std::string_view mime_type_for(std::string_view key);

// True when the MIME type of `key` is HTML, i.e. the answer gets the bridge script.
bool is_html(std::string_view key);

// Inserts `<script>` + script + `</script>` right after the opening <head> tag; without
// one, after the <html> tag, else after the doctype, else at the very start; so it runs
// before any page script and never pushes the page into quirks mode. A "</script" inside
// `script` is escaped so it cannot close the element early.
std::string inject_script(std::string_view html, std::string_view script);

}  // namespace quorvel::serving
