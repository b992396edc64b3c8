/*
 * Derives a separate key for each purpose from one master key, and makes and checks keyed hashes
 * written as hex. hmac_hex and hmac_hex_matches are a pair: the second accepts what the first
 * returns for the same key and message.
 */
#include "core/signing_key.hpp"

#include <sodium.h>

namespace quorvel::services {

namespace {

// Eight bytes, as the derivation asks; shared by every purpose of this product.
constexpr char kContext[crypto_kdf_CONTEXTBYTES + 1] = "quorvel_";

// sodium_bin2hex also writes a closing zero, so 32 bytes need room for 65 characters; the last one
// is then dropped.
std::string to_hex(const unsigned char* bytes, std::size_t size) {
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();
  return hex;
}

}  // namespace

// The number of the purpose selects the key, so renumbering KeyPurpose or changing the context
// changes the keys already in use.
SigningKey purpose_key(const SigningKey& master, KeyPurpose purpose) {
  static_assert(crypto_kdf_KEYBYTES == sizeof(SigningKey));
  SigningKey key{};
  crypto_kdf_derive_from_key(key.data(), key.size(), static_cast<std::uint64_t>(purpose), kContext, master.data());
  return key;
}

std::string hmac_hex(const SigningKey& key, std::string_view message) {
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char*>(message.data()), message.size(), key.data());
  return to_hex(mac, sizeof mac);
}

bool hmac_hex_matches(const SigningKey& key, std::string_view message, std::string_view hex) {
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  std::size_t length = 0;
  // The size is tested first, so the decoded bytes fit the buffer exactly.
  if (hex.size() != sizeof mac * 2 ||
      sodium_hex2bin(mac, sizeof mac, hex.data(), hex.size(), nullptr, &length, nullptr) != 0 || length != sizeof mac) {
    return false;
  }
  // Compares in constant time and returns 0 on a match.
  return crypto_auth_hmacsha256_verify(mac, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                       key.data()) == 0;
}

std::string keyed_hash(const SigningKey& key, std::string_view secret) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                     key.data(), key.size());
  return to_hex(digest, sizeof digest);
}

}  // namespace quorvel::services
