// Small checks on text from clients.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvel::services {

// Number of code points, or nullopt when the text is not valid UTF-8.
std::optional<std::size_t> utf8_length(std::string_view text);

bool has_control_characters(std::string_view text);

}  // namespace quorvel::services
