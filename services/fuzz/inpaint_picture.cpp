// Pictures sent to the inpainting service: header sniffing, decoding under the pixel cap, masks,
// data URLs and the PNG text chunks read back from saved pictures.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "inpaint/picture_codec.hpp"
#include "inpaint/png_text.hpp"

using namespace quorvel::services;

namespace {
constexpr std::size_t kMaxPixels = 1u << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)inpaint::png_text_chunks(bytes);
  (void)inpaint::stored_prompt(bytes);
  if (auto url = inpaint::bytes_of_data_url(bytes, "picture")) (void)inpaint::sniff_picture(url.value());
  auto sniffed = inpaint::sniff_picture(bytes);
  if (!sniffed) return 0;
  auto picture = inpaint::decode_picture(bytes, kMaxPixels);
  if (picture) {
    (void)inpaint::decode_mask(bytes, picture.value().bgr.size(), kMaxPixels);
    (void)inpaint::encode_picture(picture.value());
  }
  return 0;
}
