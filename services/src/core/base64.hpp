// Base64 as pictures and files travel in JSON bodies.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace quorvel::services {

// Standard Base64 (padding optional), with or without a "data:<type>;base64," prefix.
Result<std::string> decode_base64(std::string_view text, std::string_view what);
std::string encode_base64(std::string_view bytes);

}  // namespace quorvel::services
