/*
 * Issues and checks signed, expiring tokens without storing anything. issue joins an expiry, a
 * random nonce and an HMAC over both; verify splits the text at its dots, checks the form of each
 * part, recomputes the HMAC and looks at the expiry last. Both build the signed text with
 * signed_part, so a change there invalidates the tokens already handed out.
 */
#include "core/speech_tokens.hpp"

#include <sodium.h>

#include <charconv>

namespace quorvel::services {

namespace {

constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kSignatureDigits = 64;

std::string signed_part(std::string_view expires, std::string_view nonce) {
  return "speech-token\n" + std::string(expires) + "\n" + std::string(nonce);
}

bool is_hex(std::string_view text) { return text.find_first_not_of("0123456789abcdef") == std::string_view::npos; }

}  // namespace

std::string SpeechTokens::issue(std::int64_t expires) const {
  unsigned char nonce[kNonceBytes];
  randombytes_buf(nonce, sizeof nonce);
  // Two digits a byte plus the terminating NUL that sodium_bin2hex writes: 12 bytes need 25
  // characters.
  char hex[kNonceBytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, nonce, sizeof nonce);
  const auto expires_text = std::to_string(expires);
  return expires_text + "." + hex + "." + hmac_hex(key_, signed_part(expires_text, hex));
}

Status SpeechTokens::verify(std::string_view token, std::int64_t now) const {
  if (token.empty()) return Error{ErrorKind::Unauthorized, "token missing"};
  const auto first = token.find('.');
  // A missing first dot is carried on as npos, so the next line catches zero dots and one dot
  // alike.
  const auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.size() > 256) return Error{ErrorKind::Unauthorized, "token malformed"};
  const auto expires_text = token.substr(0, first);
  const auto nonce = token.substr(first + 1, second - first - 1);
  const auto signature = token.substr(second + 1);
  std::int64_t expires = 0;
  const auto [end, ec] = std::from_chars(expires_text.data(), expires_text.data() + expires_text.size(), expires);
  // The expiry must be a number to its last character. A third dot would land in the signature and
  // fail is_hex.
  if (expires_text.empty() || ec != std::errc{} || end != expires_text.data() + expires_text.size() ||
      nonce.size() != kNonceBytes * 2 || !is_hex(nonce) || signature.size() != kSignatureDigits || !is_hex(signature)) {
    return Error{ErrorKind::Unauthorized, "token malformed"};
  }
  // The signature comes before the expiry, so "token expired" is answered only for a token whose
  // signature matches.
  if (!hmac_hex_matches(key_, signed_part(expires_text, nonce), signature)) {
    return Error{ErrorKind::Unauthorized, "token forged"};
  }
  // A token whose expiry equals now is already expired.
  if (expires <= now) return Error{ErrorKind::Unauthorized, "token expired"};
  return done();
}

}  // namespace quorvel::services
