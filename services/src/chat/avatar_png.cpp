/*
 * Builds a PNG in memory from a key: the key is hashed to a hue, a square of RGBA rows is filled
 * with that one colour, and the alpha value cuts out the disc. The rows then go into a zlib stream
 * of uncompressed blocks, and the chunk helper frames header, pixels and end mark with length,
 * type and checksum.
 */
#include "chat/avatar_png.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quorvel::services {

namespace {

// Table-driven CRC-32 in its bit-reversed form, from `from` to the end of the string; the table is
// built on the first call and kept.
std::uint32_t crc32(const std::string& bytes, std::size_t from) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < bytes.size(); ++i) c = table[(c ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void chunk(std::string& png, const char* type, const std::string& data) {
  put32(png, static_cast<std::uint32_t>(data.size()));
  // The checksum covers type and data but not the length, so the start is taken after the length
  // is written.
  const auto start = png.size();
  png += type;
  png += data;
  put32(png, crc32(png, start));
}

// zlib stream of stored blocks.
std::string zlib_stored(const std::string& raw) {
  std::string out("\x78\x01", 2);
  std::size_t pos = 0;
  // The body runs at least once, so empty input still gets the final block that a deflate stream
  // needs.
  do {
    // A stored block has a 16-bit length. A 64-pixel badge has 64 * (1 + 64 * 4) = 16448 bytes and
    // fits in one block.
    const auto length = std::min<std::size_t>(65535, raw.size() - pos);
    const bool last = pos + length == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    // The length is repeated as its complement, low byte first like the length itself.
    out += static_cast<char>(~length & 0xFF);
    out += static_cast<char>((~length >> 8) & 0xFF);
    out.append(raw, pos, length);
    pos += length;
  } while (pos < raw.size());
  // Adler-32 of the uncompressed bytes, which closes a zlib stream with its high byte first.
  std::uint32_t a = 1, b = 0;
  for (const char c : raw) {
    a = (a + static_cast<unsigned char>(c)) % 65521;
    b = (b + a) % 65521;
  }
  put32(out, (b << 16) | a);
  return out;
}

}  // namespace

std::string avatar_png(std::string_view key, int size) {
  // 32-bit FNV-1a; the unsigned multiplication is meant to wrap.
  std::uint32_t hash = 2166136261u;
  for (const char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  // A calm colour: hue from the hash, fixed saturation and lightness, as RGB.
  const double hue = (hash % 360) / 60.0;
  // A hash remainder of 90 gives hue 1.5 and x = 0.225, so case 1 yields red 0.575, green 0.8 and
  // blue 0.35 once `m` is added.
  const double chroma = 0.45, x = chroma * (1 - std::abs(std::fmod(hue, 2.0) - 1)), m = 0.35;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hue)) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
  }
  const std::array<unsigned char, 3> colour{static_cast<unsigned char>((r + m) * 255), static_cast<unsigned char>((g + m) * 255),
                                            static_cast<unsigned char>((b + m) * 255)};
  std::string raw;
  // For size 64 the centre is 31.5 and the radius 32: pixel (0, 31) has squared distance 992.5,
  // within 1024, while corner (0, 0) has 1984.5 and turns transparent.
  const double centre = (size - 1) / 2.0, radius = size / 2.0;
  for (int y = 0; y < size; ++y) {
    raw += '\0';  // filter: none
    for (int xx = 0; xx < size; ++xx) {
      const double dx = xx - centre, dy = y - centre;
      const bool inside = dx * dx + dy * dy <= radius * radius;
      raw += static_cast<char>(colour[0]);
      raw += static_cast<char>(colour[1]);
      raw += static_cast<char>(colour[2]);
      raw += static_cast<char>(inside ? 255 : 0);
    }
  }
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put32(header, static_cast<std::uint32_t>(size));
  put32(header, static_cast<std::uint32_t>(size));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", zlib_stored(raw));
  chunk(png, "IEND", "");
  return png;
}

}  // namespace quorvel::services
