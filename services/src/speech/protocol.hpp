// Messages of the speech protocol: the events the gateway sends and the checks on what it receives.
// Pure functions, so the rules are tested without sockets.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "speech/synthesizer.hpp"

namespace quorvel::services::speech {

using Json = nlohmann::json;

inline constexpr std::int64_t kSuccess = 20000000;
// Failure statuses: the client sent something wrong, too much, or the gateway cannot serve.
inline constexpr std::int64_t kBadMessage = 40000002;
inline constexpr std::int64_t kBadParameter = 40000003;
inline constexpr std::int64_t kBusy = 40000005;
inline constexpr std::int64_t kServerError = 50000000;

// 32 lower-case hexadecimal digits.
std::string new_id();

// An event {header: {namespace, name, status, message_id, task_id, status_text}, payload}.
Json event(std::string_view name_space, std::string_view name, std::string_view task_id, std::int64_t status,
           Json payload = Json::object());

Json task_failed(std::string_view task_id, std::int64_t status, std::string_view why);

struct ControlMessage {
  std::string name_space;
  std::string name;
  std::string task_id;
  Json payload;
};

// The header's namespace, name and task id and the payload of a text frame.
Result<ControlMessage> parse_control(std::string_view text);

struct TranscriptionStart {
  int sample_rate = 16000;
};

// Checks a "StartTranscription" payload: PCM (or unset) at 16 kHz.
Result<TranscriptionStart> transcription_start(const Json& payload);

// Checks a "StartSynthesis" payload: a known voice, a non-empty text of at most `max_chars`
// characters, MP3 at a sample rate LAME can write, volume and rates in range.
Result<SynthesisRequest> synthesis_start(const Json& payload, std::size_t max_chars);

}  // namespace quorvel::services::speech
