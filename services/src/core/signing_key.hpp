// The services' secret key and the keys made from it, one per purpose. Each kind of signed or
// keyed value (upload grants, speech tokens, share delete keys) uses its own key, so a value of
// one kind never verifies as another, whatever its shape.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::services {

using SigningKey = std::array<unsigned char, 32>;

// The numbers are part of the derivation: changing one changes that key.
enum class KeyPurpose : std::uint64_t {
  UploadGrant = 1,
  SpeechToken = 2,
  ShareDeleteKey = 3,
};

// The key for `purpose` derived from `master` (BLAKE2b key derivation).
SigningKey purpose_key(const SigningKey& master, KeyPurpose purpose);

// Lower-case hex of HMAC-SHA256(key, message).
std::string hmac_hex(const SigningKey& key, std::string_view message);

// The hex MAC is HMAC-SHA256(key, message), compared in constant time; false when `hex` is no
// 64-digit hex string.
bool hmac_hex_matches(const SigningKey& key, std::string_view message, std::string_view hex);

// Lower-case hex of a BLAKE2b hash of `secret` keyed with `key`: what is stored of a secret
// handed out for one purpose.
std::string keyed_hash(const SigningKey& key, std::string_view secret);

}  // namespace quorvel::services
