#include "core/speech_tokens.hpp"

#include <sodium.h>

namespace quorvel::services {

namespace {

constexpr std::size_t kNonceBytes = 12;

std::string signed_part(std::string_view nonce) { return "nls/" + std::string(nonce); }

}  // namespace

std::string SpeechTokens::issue(std::int64_t expires) const {
  unsigned char nonce[kNonceBytes];
  randombytes_buf(nonce, sizeof nonce);
  char hex[kNonceBytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, nonce, sizeof nonce);
  return std::to_string(expires) + "." + hex + "." + signer_.sign(signed_part(hex), expires);
}

Status SpeechTokens::verify(std::string_view token, std::int64_t now) const {
  if (token.empty()) return Error{ErrorKind::Unauthorized, "token missing"};
  const auto first = token.find('.');
  const auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.size() > 256) return Error{ErrorKind::Unauthorized, "token malformed"};
  const auto expires = token.substr(0, first);
  const auto nonce = token.substr(first + 1, second - first - 1);
  const auto signature = token.substr(second + 1);
  if (nonce.size() != kNonceBytes * 2) return Error{ErrorKind::Unauthorized, "token malformed"};
  auto checked = signer_.verify(signed_part(nonce), expires, signature, now);
  if (checked) return done();
  if (checked.error().kind == ErrorKind::Expired) return Error{ErrorKind::Unauthorized, "token expired"};
  // A signature that is not even hex, or an expiry that is no number, is malformed, not forged.
  if (!checked.error().detail.empty()) return Error{ErrorKind::Unauthorized, "token malformed"};
  return Error{ErrorKind::Unauthorized, "token forged"};
}

}  // namespace quorvel::services
