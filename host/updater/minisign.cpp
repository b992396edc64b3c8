/*
 * Decodes minisign keys and signatures and checks them with libsodium. Both entry points accept
 * plain file text or its Base64, split it into lines and cut the decoded bytes at fixed offsets.
 * Verification then goes from format and key id to the data signature, and last to the signature
 * over the trusted comment. The first failing step ends the work and its reason is returned as
 * text.
 */
#include "minisign.hpp"

#include "common/base64.hpp"

#include <sodium.h>

#include <algorithm>
#include <vector>

namespace quorvel::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing space belongs to the prefix: it is cut off before the comment's signature is
// checked, and a leftover space would make that check fail.
constexpr std::string_view kTrusted = "trusted comment: ";

// The views point into the caller's text, which must outlive them. Blank lines inside the text are
// kept, but a final newline adds no entry: "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// sodium_init returns 1 when the library is already initialised, so only negative results count as
// failure.
bool ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

Verification failed(std::string error) { return {false, {}, std::move(error)}; }

}  // namespace

PublicKeyResult parse_public_key(std::string_view text) {
  text = trim(text);
  if (text.empty()) return {std::nullopt, "no public key configured"};
  // Declared outside the branch because text, and later key_line, may point into it.
  std::string file;
  // The bytes "Ed" at the start of a key encode to Base64 beginning "RW", which marks a bare key
  // line; other text is taken as an encoded file.
  if (!text.starts_with(kUntrusted) && !text.starts_with("RW")) {
    auto decoded = base64_decode(text);
    if (!decoded) return {std::nullopt, "the public key is not valid Base64"};
    file = std::move(*decoded);
    text = file;
  }
  std::string_view key_line = text;
  if (text.starts_with(kUntrusted)) {
    const auto all = lines(text);
    if (all.size() < 2) return {std::nullopt, "the public key file has no key line"};
    key_line = all[1];
  }
  const auto raw = base64_decode(key_line);
  // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, hence the copies
  // from offsets 2 and 10.
  if (!raw || raw->size() != 42 || raw->substr(0, 2) != "Ed") {
    return {std::nullopt, "the public key is not a minisign Ed25519 key"};
  }
  PublicKey key;
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.key.begin());
  return {key, {}};
}

Verification verify_signature(const PublicKey& key, std::string_view signature, std::string_view data) {
  if (!ensure_sodium()) return failed("the crypto library could not start");
  std::string sig_file;
  std::string_view text = trim(signature);
  if (!text.starts_with(kUntrusted)) {
    auto decoded = base64_decode(text);
    if (!decoded) return failed("the signature is not valid Base64");
    sig_file = std::move(*decoded);
    text = sig_file;
  }
  const auto all = lines(text);
  // The expected order is untrusted comment, signature, trusted comment, global signature; lines
  // after the fourth are ignored.
  if (all.size() < 4 || !all[0].starts_with(kUntrusted) || !all[2].starts_with(kTrusted)) {
    return failed("the signature is not a minisign signature");
  }
  const auto sig = base64_decode(all[1]);
  // 74 bytes: 2 for the algorithm, 8 for the key id, 64 for the Ed25519 signature starting at
  // offset 10.
  if (!sig || sig->size() != 74) return failed("the signature line is malformed");
  const std::string_view algorithm = std::string_view(*sig).substr(0, 2);
  // Case matters here: "ED" signs a hash of the data, "Ed" the data itself.
  const bool prehashed = algorithm == "ED";
  if (!prehashed && algorithm != "Ed") return failed("unsupported signature algorithm");
  if (!std::equal(key.key_id.begin(), key.key_id.end(), reinterpret_cast<const unsigned char*>(sig->data()) + 2)) {
    return failed("the signature was made with a different key (key id mismatch)");
  }
  const auto* sig_bytes = reinterpret_cast<const unsigned char*>(sig->data() + 10);

  // Lives outside the branch below because message may point to it until the signature has been
  // checked.
  unsigned char digest[crypto_generichash_BYTES_MAX];
  const unsigned char* message = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t message_size = data.size();
  if (prehashed) {
    crypto_generichash(digest, sizeof digest, message, message_size, nullptr, 0);
    message = digest;
    message_size = sizeof digest;
  }
  if (crypto_sign_verify_detached(sig_bytes, message, message_size, key.key.data()) != 0) {
    return failed("the signature does not match the file");
  }

  const std::string_view trusted = all[2].substr(kTrusted.size());
  const auto global = base64_decode(all[3]);
  if (!global || global->size() != crypto_sign_BYTES) return failed("the trusted comment signature is malformed");
  // The global signature covers the 64 signature bytes followed by the comment text, which ties
  // the comment to this signature. The explicit length is needed because those bytes may include
  // zeros.
  std::string signed_comment(reinterpret_cast<const char*>(sig_bytes), crypto_sign_BYTES);
  signed_comment += trusted;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                  signed_comment.size(), key.key.data()) != 0) {
    return failed("the trusted comment was altered");
  }
  return {true, std::string(trusted), {}};
}

}  // namespace quorvel::updater
