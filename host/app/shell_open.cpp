/*
 * Decides by prefix and byte checks, without a full URL parser, whether an address may go to the
 * system opener. is_external_link_scheme is a loose first filter for intercepted links, and
 * vet_open_url gives the actual verdict, using matches_open_pattern as one of its steps. A
 * decision holds either an address or an error text.
 */
#include "shell_open.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace quorvel::app {
namespace {

constexpr std::array kPatternPrefixes = {std::string_view("mailto:"), std::string_view("tel:"),
                                         std::string_view("http://"), std::string_view("https://")};

// \w as the pattern means it: letters, digits and "_", where letters include non-ASCII
// ones (any UTF-8 byte above 0x7f is taken as part of a letter).
bool is_word_byte(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

OpenDecision refuse(std::string reason) { return {std::nullopt, "the address cannot be opened: " + reason}; }

// Rebuilds the query from the pairs it keeps, comparing names without regard to case:
// "mailto:a?cc=b&Subject=Hi&body=x" becomes "mailto:a?Subject=Hi&body=x". The separator turns to
// "&" only after a kept pair, so "?" disappears when nothing is kept.
std::string keep_mail_parameters(std::string_view url) {
  const std::size_t q = url.find('?');
  if (q == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, q));
  std::string_view query = url.substr(q + 1);
  char separator = '?';
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::string name = lower(pair.substr(0, pair.find('=')));
    if (name == "subject" || name == "body") {
      out += separator;
      out += pair;
      separator = '&';
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}

}  // namespace

bool matches_open_pattern(std::string_view url) {
  for (std::string_view prefix : kPatternPrefixes) {
    if (!url.starts_with(prefix)) continue;
    // "tel:1" fails because nothing follows the word character, while "tel:12" passes. Prefixes
    // are compared with case here.
    const std::string_view rest = url.substr(prefix.size());
    // "\w+" then ".+": one word character is enough if anything follows it; "." never
    // matches a line break.
    if (rest.size() >= 2 && is_word_byte(static_cast<unsigned char>(rest[0])) &&
        rest.find_first_of("\r\n") == std::string_view::npos) {
      return true;
    }
  }
  return false;
}

bool is_external_link_scheme(std::string_view url) {
  const std::string head = lower(url.substr(0, 8));
  for (std::string_view prefix : kPatternPrefixes) {
    if (head.starts_with(prefix)) return true;
  }
  return false;
}

OpenDecision vet_open_url(std::string_view url) {
  if (url.empty()) return refuse("it is empty");
  if (url.size() > 8192) return refuse("it is too long");
  if (url.front() == '-') return refuse("it looks like a command-line flag");
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return refuse("it contains spaces or control characters");
  }
  if (!matches_open_pattern(url)) return refuse("it does not match the allowed pattern");

  if (url.starts_with("http")) {
    // The pattern has already matched, so "://" is certain to be found.
    const std::size_t start = url.find("://") + 3;
    const std::size_t end = url.find_first_of("/?#", start);
    std::string_view authority = url.substr(start, end == std::string_view::npos ? end : end - start);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
      authority.remove_prefix(at + 1);
    }
    if (authority.empty() || authority.front() == ':' || authority.front() == '-') {
      return refuse("it names no host");
    }
    return {std::string(url), {}};
  }
  if (url.starts_with("mailto:")) return {keep_mail_parameters(url), {}};
  return {std::string(url), {}};
}

}  // namespace quorvel::app
