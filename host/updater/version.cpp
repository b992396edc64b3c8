/*
 * Parses semantic versions strictly and orders them. parse_version() removes an optional "v",
 * checks and discards build metadata, collects the pre-release identifiers and then reads the
 * three numbers. compare_versions() relies on the form the parser enforces, above all that numeric
 * identifiers have no leading zeros.
 */
#include "version.hpp"

#include <algorithm>
#include <charconv>

namespace quorvel::updater {
namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Accepts "0" but refuses "01". A number too large for unsigned long makes from_chars report an
// error, so it gives nullopt and does not wrap.
std::optional<unsigned long> number(std::string_view s) {
  if (!is_digits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
  unsigned long value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Refusing empty identifiers is what rejects "1.0.0-" and "1.0.0+a..b".
bool valid_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
         });
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  // Build metadata goes first because it may contain a dash: in "1.2.3+a-b" a search for the dash
  // would otherwise take "b" for a pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    std::string_view build = text.substr(plus + 1);
    text = text.substr(0, plus);
    while (true) {
      const auto dot = build.find('.');
      if (!valid_identifier(build.substr(0, dot))) return std::nullopt;
      if (dot == std::string_view::npos) break;
      build.remove_prefix(dot + 1);
    }
  }
  Version v;
  std::string_view core = text;
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    core = text.substr(0, dash);
    std::string_view pre = text.substr(dash + 1);
    while (true) {
      const auto dot = pre.find('.');
      const std::string_view id = pre.substr(0, dot);
      // Leading zeros are refused in purely numeric identifiers, so "rc.01" fails while "rc.0a"
      // passes.
      if (!valid_identifier(id) || (is_digits(id) && id.size() > 1 && id.front() == '0')) return std::nullopt;
      v.pre.emplace_back(id);
      if (dot == std::string_view::npos) break;
      pre.remove_prefix(dot + 1);
    }
  }
  const auto first = core.find('.');
  // When there is no first dot, npos is passed on, because npos + 1 would wrap to 0 and restart
  // the search at the beginning.
  const auto second = first == std::string_view::npos ? first : core.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto major = number(core.substr(0, first));
  const auto minor = number(core.substr(first + 1, second - first - 1));
  const auto patch = number(core.substr(second + 1));
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

int compare_versions(const Version& a, const Version& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A release ranks above any of its pre-releases.
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
  for (std::size_t i = 0; i < std::min(a.pre.size(), b.pre.size()); ++i) {
    const bool an = is_digits(a.pre[i]), bn = is_digits(b.pre[i]);
    if (an && bn) {
      // Without leading zeros the longer number is the larger, so "9" ranks below "10"; equal
      // lengths compare as text. Identifiers too long for an integer type are thus ordered
      // correctly as well.
      if (a.pre[i].size() != b.pre[i].size()) return a.pre[i].size() < b.pre[i].size() ? -1 : 1;
      if (a.pre[i] != b.pre[i]) return a.pre[i] < b.pre[i] ? -1 : 1;
    } else if (an != bn) {
      return an ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
    } else if (a.pre[i] != b.pre[i]) {
      return a.pre[i] < b.pre[i] ? -1 : 1;
    }
  }
  // All shared identifiers are equal here, so the longer list ranks higher: "1.0.0-beta" comes
  // before "1.0.0-beta.1".
  if (a.pre.size() == b.pre.size()) return 0;
  return a.pre.size() < b.pre.size() ? -1 : 1;
}

}  // namespace quorvel::updater
