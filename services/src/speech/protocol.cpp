/*
 * Checks the JSON text frames a client sends and builds the JSON events that answer them.
 * parse_control unwraps the envelope and hands on a payload that is an object whatever was sent,
 * the form in which transcription_start and synthesis_start look up their fields. The checks stop
 * at the first problem and return it as an Error with a readable reason. They test a field's type
 * before reading it, so a wrongly typed field becomes an error or a default, not an exception.
 */
#include "speech/protocol.hpp"

#include <sodium.h>

#include "core/json_input.hpp"
#include "core/text_rules.hpp"

namespace quorvel::services::speech {

namespace {

Error bad(std::string why) { return Error{ErrorKind::InvalidValue, std::move(why)}; }

// A missing field gives `fallback` without a range check, while a null, a string or 1.0 is
// refused.
Result<int> integer_in(const Json& payload, const char* field, int fallback, int min, int max) {
  if (!payload.contains(field)) return fallback;
  const auto& value = payload[field];
  if (!value.is_number_integer()) return bad(std::string(field) + " must be a whole number");
  // The range is tested on the wide value, before the cast: 4294983296 would shrink to 16000 in a
  // 32-bit int, but is refused here as above `max`.
  const auto number = value.get<long long>();
  if (number < min || number > max) {
    return bad(std::string(field) + " must lie between " + std::to_string(min) + " and " + std::to_string(max));
  }
  return static_cast<int>(number);
}

}  // namespace

std::string new_id() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  // Room for 32 digits and the terminating NUL that sodium_bin2hex writes.
  char hex[33];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

Json event(std::string_view name_space, std::string_view name, std::string_view task_id, std::int64_t status,
           Json payload) {
  return Json{{"header",
               {{"namespace", name_space},
                {"name", name},
                {"status", status},
                {"message_id", new_id()},
                {"task_id", task_id},
                {"status_text", status == kSuccess ? "Gateway:SUCCESS:Success." : ""}}},
              {"payload", std::move(payload)}};
}

Json task_failed(std::string_view task_id, std::int64_t status, std::string_view why) {
  // event leaves status_text empty for a status other than kSuccess, so the reason is filled in
  // afterwards.
  auto failed = event("Default", "TaskFailed", task_id, status);
  failed["header"]["status_text"] = why;
  return failed;
}

Result<ControlMessage> parse_control(std::string_view text) {
  if (nested_too_deeply(text)) return too_deep_error();
  // With exceptions off, malformed text comes back as a discarded value, so one test catches both
  // that and valid JSON of another kind, such as [1].
  const auto json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return bad("a text frame must be a JSON object");
  const auto header = json.find("header");
  if (header == json.end() || !header->is_object()) return bad("the message has no header");
  ControlMessage message;
  for (auto [field, target] : {std::pair{"namespace", &message.name_space}, std::pair{"name", &message.name}}) {
    const auto value = header->find(field);
    if (value == header->end() || !value->is_string()) return bad(std::string("header.") + field + " must be a string");
    *target = value->get<std::string>();
  }
  // A missing or non-string task id is no error; it stays empty.
  if (const auto task = header->find("task_id"); task != header->end() && task->is_string()) {
    message.task_id = task->get<std::string>();
  }
  if (message.task_id.size() > 64) return bad("header.task_id is too long");
  const auto payload = json.find("payload");
  // A missing or non-object payload becomes an empty object, so the later checks apply their
  // defaults to it.
  message.payload = payload != json.end() && payload->is_object() ? *payload : Json::object();
  return message;
}

Result<TranscriptionStart> transcription_start(const Json& payload) {
  if (const auto format = payload.find("format"); format != payload.end()) {
    if (!format->is_string() || (format->get<std::string>() != "PCM" && format->get<std::string>() != "pcm")) {
      return bad("format must be PCM");
    }
  }
  // 8000 passes this range and fails the next check, so the client is told about offline audio,
  // not about limits.
  auto rate = integer_in(payload, "sample_rate", 16000, 1, 192000);
  if (!rate) return rate.error();
  if (rate.value() != 16000) return bad("only 16000 Hz audio can be transcribed offline");
  return TranscriptionStart{rate.value()};
}

Result<SynthesisRequest> synthesis_start(const Json& payload, std::size_t max_chars) {
  SynthesisRequest request;
  const auto voice = payload.find("voice");
  // Only a missing or non-string voice falls back to the default; a string that espeak_voice_for
  // does not map is an error.
  const std::string voice_name = voice != payload.end() && voice->is_string() ? voice->get<std::string>() : "xiaoyun";
  const auto mapped = espeak_voice_for(voice_name);
  if (!mapped) return bad("unknown voice \"" + voice_name.substr(0, 40) + "\"");
  request.voice = *mapped;
  const auto text = payload.find("text");
  if (text == payload.end() || !text->is_string() || text->get<std::string>().empty()) {
    return bad("text must be a non-empty string");
  }
  request.text = text->get<std::string>();
  const auto length = utf8_length(request.text);
  if (!length) return bad("text is not valid UTF-8");
  if (*length > max_chars) {
    return bad("text has " + std::to_string(*length) + " characters; at most " + std::to_string(max_chars) +
               " are spoken at once");
  }
  if (const auto format = payload.find("format"); format != payload.end()) {
    if (!format->is_string() || (format->get<std::string>() != "MP3" && format->get<std::string>() != "mp3")) {
      return bad("format must be MP3");
    }
  }
  auto rate = integer_in(payload, "sample_rate", 16000, 1, 192000);
  auto volume = integer_in(payload, "volume", 50, 0, 100);
  auto speech_rate = integer_in(payload, "speech_rate", 0, -500, 500);
  auto pitch_rate = integer_in(payload, "pitch_rate", 0, -500, 500);
  // value() may be read only after success, so all four are checked first; with several bad
  // fields, the first in this order is reported.
  for (const auto* r : {&rate, &volume, &speech_rate, &pitch_rate}) {
    if (!*r) return r->error();
  }
  if (!Synthesizer::supports_sample_rate(rate.value()))
    return bad("sample_rate " + std::to_string(rate.value()) + " is not an MP3 rate");
  request.sample_rate = rate.value();
  request.volume = volume.value();
  request.speech_rate = speech_rate.value();
  request.pitch_rate = pitch_rate.value();
  return request;
}

}  // namespace quorvel::services::speech
