// A PNG whose chunks claim more bytes than the file holds is damaged, and is refused before a
// decoder sees it: libpng allocates a chunk's declared length before reading it, so a file of
// 135 bytes claiming a text chunk of a gigabyte costs a gigabyte and seconds of work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvel::services {

// False when a chunk of the PNG `png` (signature included) declares a length beyond the end of
// the bytes; a file cut short at a chunk boundary passes (the decoder reports it).
inline bool png_chunks_fit(std::string_view png) {
  std::size_t at = 8;
  while (at + 8 <= png.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
    const std::uint64_t length = (std::uint64_t{p[0]} << 24) | (std::uint64_t{p[1]} << 16) |
                                 (std::uint64_t{p[2]} << 8) | std::uint64_t{p[3]};
    // Length, type, data and the CRC after it.
    if (length + 12 > png.size() - at) return false;
    if (png.substr(at + 4, 4) == "IEND") return true;
    at += static_cast<std::size_t>(length) + 12;
  }
  return true;
}

}  // namespace quorvel::services
