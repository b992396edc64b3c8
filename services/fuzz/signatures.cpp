// Values callers present to prove a grant: upload signatures, speech tokens, and the Origin and
// Host headers every request is checked by. Nothing made up may verify.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/caller_guard.hpp"
#include "core/object_signer.hpp"
#include "core/speech_tokens.hpp"

using namespace quorvel::services;

namespace {

SigningKey test_key() {
  SigningKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(i * 7 + 1);
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ObjectSigner signer(test_key());
  static const SpeechTokens tokens(signer.key_for(KeyPurpose::SpeechToken));
  static const CallerGuard guard({"http://localhost:3003"}, {"quorvel.lan"});
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // "path\nexpires\nsignature" as a URL would carry them.
  const auto first = text.find('\n');
  const auto second = first == std::string_view::npos ? first : text.find('\n', first + 1);
  if (second != std::string_view::npos) {
    if (signer.verify(text.substr(0, first), text.substr(first + 1, second - first - 1), text.substr(second + 1), 0)) {
      std::abort();
    }
  }
  if (tokens.verify(text, 0)) std::abort();

  const auto origin = origin_of(text);
  if (!origin.empty() && origin_of(origin) != origin) std::abort();  // normal forms are stable
  (void)guard.allows_origin(text);
  (void)guard.allows_host(text, 8170);
  (void)guard.check(text, text, 8170, true, text, BodyRule::Json);
  return 0;
}
