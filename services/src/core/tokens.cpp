/*
 * Creates random two-part tokens and provides the pieces for checking them later. issue_token
 * returns the full token together with the id and the hash of its secret; split_token takes a
 * presented token apart again, after which hash_secret and same_hash can compare its secret with a
 * kept hash. The byte counts below fix the token's length for both directions.
 */
#include "core/tokens.hpp"

#include <sodium.h>

#include <vector>

namespace quorvel::services {

namespace {

std::string to_hex(const unsigned char* data, std::size_t size) {
  // sodium_bin2hex also writes a terminating NUL, so the string has one character more until
  // pop_back.
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), data, size);
  hex.pop_back();
  return hex;
}

bool is_hex(std::string_view text) {
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

constexpr std::size_t kIdBytes = 16;
constexpr std::size_t kSecretBytes = 32;

}  // namespace

std::string random_hex(std::size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  randombytes_buf(buffer.data(), buffer.size());
  return to_hex(buffer.data(), buffer.size());
}

std::string hash_secret(std::string_view secret) {
  unsigned char digest[crypto_generichash_BYTES];
  // No key and no salt, so equal secrets give equal hashes and a stored hash can be compared
  // directly.
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                     nullptr, 0);
  return to_hex(digest, sizeof digest);
}

IssuedToken issue_token() {
  IssuedToken issued;
  issued.id = random_hex(kIdBytes);
  const auto secret = random_hex(kSecretBytes);
  issued.token = issued.id + "." + secret;
  issued.secret_hash = hash_secret(secret);
  return issued;
}

std::optional<TokenParts> split_token(std::string_view token) {
  const auto dot = token.find('.');
  // With 16 and 32 bytes in hex, the dot must stand at index 32 and the token be 97 characters
  // long. A missing dot gives npos and fails here too.
  if (dot != kIdBytes * 2 || token.size() != dot + 1 + kSecretBytes * 2) return std::nullopt;
  const auto id = token.substr(0, dot);
  const auto secret = token.substr(dot + 1);
  if (!is_hex(id) || !is_hex(secret)) return std::nullopt;
  return TokenParts{std::string(id), std::string(secret)};
}

bool same_hash(const std::string& a, const std::string& b) {
  // The sizes are compared first because sodium_memcmp reads a.size() bytes from both strings.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace quorvel::services
