/*
 * Turns environment variables into a checked SpeechSettings and prints such settings back as
 * banner lines. speech_settings_from starts from the struct's defaults, reads the numeric
 * variables through whole_number, and copies them into the struct once all have passed; the string
 * settings follow. The first bad value ends the read with an Error, so a caller gets a complete
 * set of settings or none.
 */
#include "core/speech_settings.hpp"

#include <charconv>

namespace quorvel::services {

namespace {

// An unset or empty variable gives the fallback, which is not checked against min and max.
// Otherwise the entire text must be one number: from_chars skips no spaces and takes no plus sign,
// and ptr != end rejects a tail, so "80x" and " 80" both fail. A number too large for long long
// comes back through ec and gets the same message.
Result<long long> whole_number(const Environment& env, const std::string& name, long long fallback, long long min,
                               long long max) {
  const auto text = env(name);
  if (!text || text->empty()) return fallback;
  long long value = 0;
  const auto* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, value);
  if (ec != std::errc{} || ptr != end || value < min || value > max) {
    return Error{ErrorKind::InvalidValue,
                 name + " must be a whole number between " + std::to_string(min) + " and " + std::to_string(max)};
  }
  return value;
}

}  // namespace

Result<SpeechSettings> speech_settings_from(const Environment& env) {
  SpeechSettings s;
  auto port = whole_number(env, "QUORVEL_SPEECH_PORT", s.port, 0, 65535);
  auto lifetime = whole_number(env, "QUORVEL_SPEECH_TOKEN_TTL_SECONDS", s.token_lifetime.count(), 10, 86400);
  auto transcriptions =
      whole_number(env, "QUORVEL_SPEECH_MAX_TRANSCRIPTIONS", static_cast<long long>(s.max_transcriptions), 1, 64);
  auto text_chars = whole_number(env, "QUORVEL_SPEECH_MAX_TEXT", static_cast<long long>(s.max_text_chars), 1, 100000);
  auto sentence_end = whole_number(env, "QUORVEL_SPEECH_SENTENCE_END_MS", s.idle_sentence_end.count(), 100, 60000);
  auto idle_close = whole_number(env, "QUORVEL_SPEECH_IDLE_SECONDS", s.idle_close.count(), 1, 86400);
  // Checked before any value() call below. With several bad variables, the first in this list is
  // the one reported.
  for (const auto* r : {&port, &lifetime, &transcriptions, &text_chars, &sentence_end, &idle_close}) {
    if (!*r) return r->error();
  }
  // The narrowing casts lose nothing, since the ranges above cap the values, for example the port
  // at 65535.
  s.port = static_cast<int>(port.value());
  s.token_lifetime = std::chrono::seconds(lifetime.value());
  s.max_transcriptions = static_cast<std::size_t>(transcriptions.value());
  s.max_text_chars = static_cast<std::size_t>(text_chars.value());
  s.idle_sentence_end = std::chrono::milliseconds(sentence_end.value());
  s.idle_close = std::chrono::seconds(idle_close.value());
  if (auto dir = env("QUORVEL_SPEECH_MODEL_DIR"); dir && !dir->empty()) s.model_dir = *dir;
  if (auto url = env("QUORVEL_SPEECH_UPSTREAM_URL"); url && !url->empty()) {
    if (url->rfind("ws://", 0) != 0) {
      return Error{ErrorKind::InvalidValue, "QUORVEL_SPEECH_UPSTREAM_URL must start with ws://"};
    }
    s.upstream_url = *url;
  }
  // An empty token is stored as it is; describe then shows it as not set, the same as an absent
  // variable.
  if (auto token = env("QUORVEL_SPEECH_UPSTREAM_TOKEN"); token) s.upstream_token = *token;
  return s;
}

std::vector<std::string> describe(const SpeechSettings& s) {
  return {
      "QUORVEL_SPEECH_PORT = " + std::to_string(s.port),
      "QUORVEL_SPEECH_TOKEN_TTL_SECONDS = " + std::to_string(s.token_lifetime.count()),
      "QUORVEL_SPEECH_MODEL_DIR = " + s.model_dir,
      "QUORVEL_SPEECH_MAX_TRANSCRIPTIONS = " + std::to_string(s.max_transcriptions),
      "QUORVEL_SPEECH_MAX_TEXT = " + std::to_string(s.max_text_chars),
      "QUORVEL_SPEECH_SENTENCE_END_MS = " + std::to_string(s.idle_sentence_end.count()),
      "QUORVEL_SPEECH_IDLE_SECONDS = " + std::to_string(s.idle_close.count()),
      "QUORVEL_SPEECH_UPSTREAM_URL = " +
          (s.upstream_url.empty() ? std::string("(none: espeak-ng and PocketSphinx offline)") : s.upstream_url),
      "QUORVEL_SPEECH_UPSTREAM_TOKEN = " + std::string(s.upstream_token.empty() ? "(not set)" : "(set)"),
  };
}

}  // namespace quorvel::services
