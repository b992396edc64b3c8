/*
 * Decodes Base64 through libsodium; whitespace is trimmed at the ends only, and text not consumed
 * to its end gives nullopt.
 */
#include "base64.hpp"

#include <sodium.h>

namespace quorvel {

std::optional<std::string> base64_decode(std::string_view text) {
  while (!text.empty() && std::string_view(" \t\r\n").find(text.front()) != std::string_view::npos) text.remove_prefix(1);
  while (!text.empty() && std::string_view(" \t\r\n").find(text.back()) != std::string_view::npos) text.remove_suffix(1);
  // Eight characters decode to at most 6 bytes and get 9; the spare 3 keep the buffer non-empty
  // for empty text.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t size = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &size, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

}  // namespace quorvel
