#include "speech/voices.hpp"

#include <array>

namespace quorvel::services {

namespace {

struct VoiceRow {
  std::string_view name;
  bool english;
  bool male;
};

// Names must stay unique, since the first match wins. The array's size is deduced, so a new row
// needs no count changed.
constexpr std::array kVoices{
    VoiceRow{"xiaoyun", false, false}, VoiceRow{"xiaobei", false, false}, VoiceRow{"xiaogang", false, true},
    VoiceRow{"xiaomei", false, false}, VoiceRow{"ruoxi", false, false},   VoiceRow{"siqi", false, false},
    VoiceRow{"sijia", false, false},   VoiceRow{"sicheng", false, true},  VoiceRow{"aiqi", false, false},
    VoiceRow{"aijia", false, false},   VoiceRow{"aicheng", false, true},  VoiceRow{"aida", false, true},
    VoiceRow{"ninger", false, false},  VoiceRow{"ruilin", false, false},  VoiceRow{"siyue", false, false},
    VoiceRow{"aiya", false, false},    VoiceRow{"aixia", false, false},   VoiceRow{"aimei", false, false},
    VoiceRow{"aiyu", false, false},    VoiceRow{"aiyue", false, false},   VoiceRow{"aijing", false, false},
    VoiceRow{"aina", false, false},    VoiceRow{"yina", false, false},    VoiceRow{"sijing", false, false},
    VoiceRow{"sitong", false, false},  VoiceRow{"aiwei", false, false},   VoiceRow{"aibao", false, false},
    VoiceRow{"harry", true, true},     VoiceRow{"abby", true, false},     VoiceRow{"andy", true, true},
    VoiceRow{"eric", true, true},      VoiceRow{"emily", true, false},    VoiceRow{"luna", true, false},
    VoiceRow{"luca", true, true},      VoiceRow{"wendy", true, false},    VoiceRow{"william", true, true},
    VoiceRow{"olivia", true, false},
};

}  // namespace

std::optional<EspeakVoice> espeak_voice_for(std::string_view name) {
  for (const auto& row : kVoices) {
    // The match is exact and case-sensitive. "abby" gives "en-us" with "f3", which
    // Synthesizer::run joins as "en-us+f3"; "xiaogang" gives plain "cmn", the language's default
    // voice.
    if (row.name == name) return EspeakVoice{row.english ? "en-us" : "cmn", row.male ? "" : "f3"};
  }
  return std::nullopt;
}

}  // namespace quorvel::services
