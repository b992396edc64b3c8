// Who may use the microphone: only the application's own pages, only for audio. Kept apart from the
// GTK backend so the rule is tested without a window.
#pragma once

#include <string_view>

namespace quorvel::platform {

// The "scheme://host[:port]" part of a URL; empty when it has none.
constexpr std::string_view url_origin(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
  const auto host_end = url.find_first_of("/?#", scheme_end + 3);
  return url.substr(0, host_end);
}

// True when a page at `page_url` asking for these devices gets them: audio alone, from a page whose
// origin is exactly `app_origin` (an empty `app_origin` grants nobody).
constexpr bool grants_microphone(std::string_view page_url, std::string_view app_origin, bool audio, bool video) {
  return audio && !video && !app_origin.empty() && url_origin(page_url) == app_origin;
}

}  // namespace quorvel::platform
