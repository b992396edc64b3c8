/*
 * Signs upload URLs, checks them when they come back and names user folders, all from one 32-byte
 * key kept in a file. load_or_create reads or makes that key, and an upload key derived from it
 * serves both sign and verify. Those two build their message through message_for, so a change
 * there voids the URLs already given out. user_folder works on the file's key directly.
 */
#include "core/object_signer.hpp"

#include <sodium.h>
#include <sys/stat.h>

#include <charconv>
#include <fstream>

#include "core/object_paths.hpp"

namespace quorvel::services {

namespace {

std::string message_for(std::string_view path, std::int64_t expires) {
  return "PUT\n" + std::string(path) + "\n" + std::to_string(expires);
}

}  // namespace

Result<ObjectSigner> ObjectSigner::load_or_create(const std::string& key_file) {
  std::array<unsigned char, 32> key{};
  if (std::ifstream in(key_file, std::ios::binary); in) {
    in.read(reinterpret_cast<char*>(key.data()), key.size());
    // A short file is refused rather than replaced, because a new key would void signed URLs and
    // rename the user folders.
    if (in.gcount() == static_cast<std::streamsize>(key.size())) return ObjectSigner(key);
    return Error{ErrorKind::Internal, "the signing key file " + key_file + " is damaged; delete it to make a new one"};
  }
  randombytes_buf(key.data(), key.size());
  // A mask of 077 turns the usual 0666 of a new file into 0600. It applies to the whole process,
  // so the old mask is put back afterwards.
  const auto old_mask = ::umask(077);
  std::ofstream out(key_file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(key.data()), key.size());
  // Closing flushes the bytes, so a failed write shows in the check of the stream below.
  out.close();
  ::umask(old_mask);
  if (!out) return Error{ErrorKind::Internal, "cannot write the signing key file " + key_file};
  return ObjectSigner(key);
}

std::string ObjectSigner::sign(std::string_view path, std::int64_t expires) const {
  return hmac_hex(upload_key_, message_for(path, expires));
}

// The signature covers the raw path and only the URL holds the encoded one, so verify needs the
// decoded path.
std::string ObjectSigner::signed_url(const std::string& origin, std::string_view path, std::int64_t expires) const {
  return origin + "/" + encode_object_path(path) + "?expires=" + std::to_string(expires) +
         "&signature=" + sign(path, expires);
}

std::string ObjectSigner::user_folder(std::int64_t user) const {
  // Made with the secret key itself, as since the first release: the folders of existing
  // accounts keep their names.
  const auto message = "FOLDER\n" + std::to_string(user);
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char*>(message.data()), message.size(), master_.data());
  // 64 bits are plenty to keep the folders of one machine's users apart and unguessable.
  char hex[16 + 1];
  sodium_bin2hex(hex, sizeof hex, mac, 8);
  return hex;
}

Status ObjectSigner::verify(std::string_view path, std::string_view expires_text, std::string_view signature,
                            std::int64_t now) const {
  std::int64_t expires = 0;
  const auto [end, ec] = std::from_chars(expires_text.data(), expires_text.data() + expires_text.size(), expires);
  if (expires_text.empty() || ec != std::errc{} || end != expires_text.data() + expires_text.size()) {
    return Error{ErrorKind::BadSignature, "missing or malformed 'expires'"};
  }
  const bool hex = signature.size() == crypto_auth_hmacsha256_BYTES * 2 &&
                   signature.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
  if (!hex) return Error{ErrorKind::BadSignature, "missing or malformed 'signature'"};
  if (!hmac_hex_matches(upload_key_, message_for(path, expires), signature)) return Error{ErrorKind::BadSignature, {}};
  // Tested after the signature, so Expired is reported for genuine URLs only. With expires 100, a
  // now of 99 passes and 100 does not.
  if (expires <= now) return Error{ErrorKind::Expired, {}};
  return done();
}

}  // namespace quorvel::services
