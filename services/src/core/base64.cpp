/*
 * Decoding cuts off a data URL header if there is one, rejects what is left if it is empty, then
 * has libsodium decode it, first with padding and, failing that, without. Failures come back as an
 * InvalidValue error that names the input through `what`.
 */
#include "core/base64.hpp"

#include <sodium.h>

namespace quorvel::services {

namespace {

Error not_a_picture(std::string_view what, std::string_view why) {
  return {ErrorKind::InvalidValue, std::string(what) + " is not a picture (" + std::string(why) + ")"};
}

}  // namespace

Result<std::string> decode_base64(std::string_view text, std::string_view what) {
  if (text.rfind("data:", 0) == 0) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos || text.substr(0, comma).find(";base64") == std::string_view::npos) {
      return not_a_picture(what, "a data URL without Base64 content");
    }
    text.remove_prefix(comma + 1);
  }
  if (text.empty()) return not_a_picture(what, "empty");
  // Large enough for padded and unpadded text: 4 characters reserve 6 bytes, and an unpadded "QQ"
  // reserves 0 * 3 + 3 = 3 though it decodes to one.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  // When given `end`, sodium can stop at a foreign character and still return 0, so both calls
  // also require that `end` reached the end of the text.
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                        " \r\n", &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    // sodium insists on padding in the original variant; retry without it.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          " \r\n", &length, &end, sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
        end != text.data() + text.size()) {
      return not_a_picture(what, "not valid Base64");
    }
  }
  bytes.resize(length);
  return bytes;
}

std::string encode_base64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

}  // namespace quorvel::services
