// The voice names of the speech protocol and the espeak-ng voices that stand in for them offline:
// Mandarin for the Chinese voices, American English for the English ones, a female variant or
// espeak-ng's own male voice as the name suggests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::services {

struct EspeakVoice {
  std::string language;  // "cmn" or "en-us"
  std::string variant;   // "f3" for the female voices, empty for espeak-ng's own
                         // (male) voice
};

// The stand-in for a protocol voice name, or nothing for a name this gateway does not know.
std::optional<EspeakVoice> espeak_voice_for(std::string_view name);

}  // namespace quorvel::services
