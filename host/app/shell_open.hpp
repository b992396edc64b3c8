// Which addresses the shell's "open" may hand to the system, and in what form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::app {

// The configured pattern ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+ applied to the whole
// address: a scheme prefix, at least one word character, then at least one more character.
bool matches_open_pattern(std::string_view url);

struct OpenDecision {
  std::optional<std::string> url;  // what to hand to the system opener
  std::string error;               // why it was refused
};

// The pattern plus the checks that keep an address from acting as anything but an address:
// no control or space characters, nothing flag-like, an http(s) address must have a host,
// and a mailto: address keeps only its subject and body parameters.
OpenDecision vet_open_url(std::string_view url);

// True for the schemes that link interception hands to the shell at all.
bool is_external_link_scheme(std::string_view url);

}  // namespace quorvel::app
