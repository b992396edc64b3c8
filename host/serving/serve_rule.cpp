/*
 * Turns a request path into an asset key and places a script inside an HTML page. resolve_key
 * first has normalise_path cut, decode and check the path, then probes the caller's `has_key` with
 * candidates in a fixed order. inject_script works separately, searching for an opening tag to
 * insert after and escaping the script on the way. The functions keep no state, so what exists is
 * known only through `has_key`.
 */
#include "serve_rule.hpp"

#include <algorithm>
#include <cctype>

namespace quorvel::serving {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes once: "%252e" becomes "%2e", never ".", so double encoding cannot smuggle a
// dot segment past the checks below.
std::optional<std::string> percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.push_back(in[i]);
      continue;
    }
    // Both digits must be present: "%4" has size 2 and is refused at i = 0, while "%41" has size 3
    // and passes.
    if (i + 2 >= in.size()) return std::nullopt;
    const int hi = hex_value(in[i + 1]);
    const int lo = hex_value(in[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "%2F" gives 2 * 16 + 15 = 47, a slash, so decoding can create new segments. The segment
    // check therefore has to run on the decoded text.
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

// Bytes from 0x80 up pass, which lets UTF-8 names through.
bool is_forbidden_byte(unsigned char c) { return c < 0x20 || c == 0x7f || c == '\\'; }

// Keys never hold "." or ".." segments; refusing them keeps a disk-backed server from
// being walked out of its folder by the same rule.
bool has_dot_segment(std::string_view path) {
  std::size_t start = 0;
  // The bound includes path.size() so that the empty segment after a final slash is visited too.
  // The last segment sets start to size + 1, which ends the loop.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return true;
    start = end + 1;
  }
  return false;
}

// Only `text` is folded, so `word` must be given in lower case.
bool iequals_prefix(std::string_view text, std::size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  }
  return true;
}

// Position just after the opening tag `<name ...>` (case-insensitive), or npos. "<header"
// does not count as "<head".
std::size_t end_of_open_tag(std::string_view html, std::string_view name) {
  for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
    if (!iequals_prefix(html, at + 1, name)) continue;
    const std::size_t after = at + 1 + name.size();
    if (after >= html.size()) return std::string_view::npos;
    const char next = html[after];
    // The name must end here, otherwise the search goes on with the next "<".
    if (next != '>' && !std::isspace(static_cast<unsigned char>(next)) && next != '/') continue;
    const std::size_t close = html.find('>', after);
    return close == std::string_view::npos ? close : close + 1;
  }
  return std::string_view::npos;
}

std::string escape_script_end(std::string_view script) {
  std::string out;
  out.reserve(script.size());
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '<' && i + 1 < script.size() && script[i + 1] == '/' &&
        iequals_prefix(script, i + 2, "script")) {
      // In a JavaScript string "\/" means "/", so the value stays the same while the HTML parser
      // no longer sees an end tag. The extra ++i skips the slash already written.
      out += "<\\/";
      ++i;
      continue;
    }
    out.push_back(script[i]);
  }
  return out;
}

}  // namespace

std::optional<std::string> normalise_path(std::string_view request_path) {
  if (request_path.size() > kMaxRequestPathLength) return std::nullopt;
  const std::size_t cut = request_path.find_first_of("?#");
  std::string_view path = request_path.substr(0, cut);
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);

  auto decoded = percent_decode(path);
  if (!decoded) return std::nullopt;
  std::string& key = *decoded;
  if (std::any_of(key.begin(), key.end(),
                  [](char c) { return is_forbidden_byte(static_cast<unsigned char>(c)); })) {
    return std::nullopt;
  }
  // Tested after decoding, so "%2F" reaches the index page just as "/" does.
  if (key.empty() || key == "/") return std::string("/index.html");
  if (key.front() != '/') key.insert(key.begin(), '/');
  if (has_dot_segment(key)) return std::nullopt;
  return key;
}

std::optional<std::string> resolve_key(std::string_view request_path,
                                       const std::function<bool(std::string_view key)>& has_key) {
  auto path = normalise_path(request_path);
  if (!path) return std::nullopt;
  // For "/chat" the probes are "/chat", "/chat.html" and "/index.html". The last one means an
  // unknown path still gets the index page if there is one.
  if (has_key(*path)) return path;
  std::string with_html = *path + ".html";
  if (has_key(with_html)) return with_html;
  if (has_key("/index.html")) return std::string("/index.html");
  return std::nullopt;
}

std::string inject_script(std::string_view html, std::string_view script) {
  std::size_t at = end_of_open_tag(html, "head");
  if (at == std::string_view::npos) at = end_of_open_tag(html, "html");
  if (at == std::string_view::npos) at = end_of_open_tag(html, "!doctype");
  if (at == std::string_view::npos) at = 0;

  std::string out;
  // 17 is the length of "<script>" (8) plus "</script>" (9). Each escaped end tag adds one more
  // byte, for which the string grows by itself.
  out.reserve(html.size() + script.size() + 17);
  out.append(html.substr(0, at));
  out += "<script>";
  out += escape_script_end(script);
  out += "</script>";
  out.append(html.substr(at));
  return out;
}

}  // namespace quorvel::serving
