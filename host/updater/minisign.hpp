// Verification of minisign signatures (Ed25519, legacy and prehashed) with libsodium.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::updater {

struct PublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

struct PublicKeyResult {
  std::optional<PublicKey> key;
  std::string error;
};

// Accepts the key line ("RWQ..."), the key file's text, or the Base64 of that text (the
// form of the build setting).
PublicKeyResult parse_public_key(std::string_view text);

struct Verification {
  bool ok = false;
  std::string trusted_comment;
  std::string error;
};

// Checks `signature` (a .sig file's text, or its Base64) over `data`: the key id, the
// signature (over the data, or its BLAKE2b-512 hash for prehashed signatures) and the
// trusted comment's global signature.
Verification verify_signature(const PublicKey& key, std::string_view signature, std::string_view data);

}  // namespace quorvel::updater
