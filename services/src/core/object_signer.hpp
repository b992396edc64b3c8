// Pre-signed upload URLs: HMAC-SHA256 over the method, the object path and the expiry time,
// with a key of their own made from the services' secret key, which never leaves the services.
// A URL is good for one path until it expires.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/signing_key.hpp"

namespace quorvel::services {

class ObjectSigner {
public:
  // Reads the key from `key_file`, creating it (mode 0600) with a random key when absent.
  static Result<ObjectSigner> load_or_create(const std::string& key_file);
  explicit ObjectSigner(const SigningKey& master)
      : master_(master), upload_key_(purpose_key(master, KeyPurpose::UploadGrant)) {}

  // The key of another purpose, made from the same secret key.
  SigningKey key_for(KeyPurpose purpose) const { return purpose_key(master_, purpose); }

  // Hex signature of a PUT of `path` that is valid until `expires` (seconds since the epoch).
  std::string sign(std::string_view path, std::int64_t expires) const;

  // The full URL below `origin`.
  std::string signed_url(const std::string& origin, std::string_view path, std::int64_t expires) const;

  // The name of a user's own folder inside the upload folder: derived from the key, so it is
  // the same on every start and cannot be guessed from the user's id by anyone else.
  std::string user_folder(std::int64_t user) const;

  // Checks the signature (in constant time) and then the expiry against `now`.
  Status verify(std::string_view path, std::string_view expires_text, std::string_view signature,
                std::int64_t now) const;

private:
  SigningKey master_;
  SigningKey upload_key_;
};

}  // namespace quorvel::services
