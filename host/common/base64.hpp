// Standard Base64 (with padding), as minisign files and the bridge's byte arrays use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// Surrounding whitespace is ignored; nullopt when the text is not valid Base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace quorvel
