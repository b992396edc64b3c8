// Pictures sent along with painting requests: Base64 (or a data URL), the header check, then
// the pixels.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/picture_codec.hpp"

using namespace quorvel::services;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // As Base64 text, the way requests carry pictures.
  if (auto decoded = decode_base64(bytes, "picture")) {
    if (encode_base64(decoded.value()).size() % 4 != 0) std::abort();
  }
  // As the decoded bytes themselves, so the corpus can hold plain picture files.
  auto inspected = inspect_picture(std::string(bytes), "picture", 1024);
  if (inspected) (void)decode_picture_bytes(inspected.value(), "picture");
  return 0;
}
