// A plain avatar picture for an agent whose picture is missing: a round badge in a colour
// chosen from the agent's id, as a PNG (stored, uncompressed deflate blocks: no library needed
// for a 64 × 64 picture).
#pragma once

#include <string>
#include <string_view>

namespace quorvel::services {

// PNG bytes of a `size` × `size` badge for `key`.
std::string avatar_png(std::string_view key, int size = 64);

}  // namespace quorvel::services
