// Short-lived access tokens of the speech gateway: "<expires>.<nonce>.<signature>", signed with a
// key of their own, so a token is no upload grant (nor anything else signed here) and nothing
// else signed here is a token.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/object_signer.hpp"
#include "core/result.hpp"
#include "core/signing_key.hpp"

namespace quorvel::services {

class SpeechTokens {
public:
  // `key`: the services' key for speech tokens (KeyPurpose::SpeechToken).
  explicit SpeechTokens(const SigningKey& key) : key_(key) {}

  // A new token valid until `expires` (seconds since the epoch).
  std::string issue(std::int64_t expires) const;

  // Done for a well-formed token signed here that has not expired at `now`; otherwise an Error
  // whose message says which: "token missing", "token malformed", "token forged", "token expired".
  Status verify(std::string_view token, std::int64_t now) const;

private:
  SigningKey key_;
};

}  // namespace quorvel::services
