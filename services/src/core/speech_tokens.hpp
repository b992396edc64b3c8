// Short-lived access tokens of the speech gateway: "<expires>.<nonce>.<signature>", signed with the
// services' key under a prefix of their own, so a token is no upload signature and an upload
// signature is no token.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/object_signer.hpp"
#include "core/result.hpp"

namespace quorvel::services {

class SpeechTokens {
public:
  explicit SpeechTokens(const ObjectSigner& signer) : signer_(signer) {}

  // A new token valid until `expires` (seconds since the epoch).
  std::string issue(std::int64_t expires) const;

  // Done for a well-formed token signed here that has not expired at `now`; otherwise an Error
  // whose message says which: "token missing", "token malformed", "token forged", "token expired".
  Status verify(std::string_view token, std::int64_t now) const;

private:
  const ObjectSigner& signer_;
};

}  // namespace quorvel::services
