// Settings of the speech gateway, read with the other services settings at start.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace quorvel::services {

using Environment = std::function<std::optional<std::string>(const std::string& name)>;

struct SpeechSettings {
  int port = 8174;
  // Lifetime of a token handed out at "/public/nls/token".
  std::chrono::seconds token_lifetime{600};
  // The US-English acoustic model, dictionary and language model of PocketSphinx.
  std::string model_dir = "/usr/share/pocketsphinx/model/en-us";
  // Transcriptions running at once; each holds one recogniser (about 40 MB).
  std::size_t max_transcriptions = 4;
  // Longest text of one synthesis request, in characters (code points).
  std::size_t max_text_chars = 300;
  // A sentence still open when no audio has arrived for this long is finished.
  std::chrono::milliseconds idle_sentence_end{800};
  // A connection that sends nothing for this long is closed.
  std::chrono::seconds idle_close{60};
  // Upstream gateway ("ws://host:port/ws/v1"): when set, every accepted connection is relayed.
  std::string upstream_url;
  std::string upstream_token;
};

// Reads the QUORVEL_SPEECH_* variables; an Error names the variable with a bad value.
Result<SpeechSettings> speech_settings_from(const Environment& env);

// Banner lines; the upstream token shows only as set or not.
std::vector<std::string> describe(const SpeechSettings& settings);

}  // namespace quorvel::services
