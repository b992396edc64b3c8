// Offline speech synthesis: espeak-ng makes 16-bit mono PCM, LAME encodes it to MP3 piece by piece,
// so the first audio leaves long before the text is spoken to its end. espeak-ng keeps its state in
// globals, so one synthesis runs at a time in the process; callers are serialised here.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "speech/voices.hpp"

namespace quorvel::services {

struct SynthesisRequest {
  std::string text;
  EspeakVoice voice;
  int sample_rate = 16000;  // of the MP3
  int volume = 50;          // 0..100
  int speech_rate = 0;      // -500..500: half to double speed
  int pitch_rate = 0;       // -500..500
};

class Synthesizer {
public:
  // Receives each encoded piece; returning false stops the synthesis.
  using ChunkSink = std::function<bool(std::string_view mp3)>;

  static Synthesizer& instance();

  // Speaks the text to MP3. Done also when the sink stopped it early.
  Status synthesize(const SynthesisRequest& request, const ChunkSink& sink);

  // Speaks the text to raw PCM at `pcm_sample_rate()`; for tests and benchmarks.
  Result<std::vector<std::int16_t>> speak_pcm(std::string_view text, const EspeakVoice& voice);

  int pcm_sample_rate() const { return sample_rate_; }

  // MP3 sample rates LAME writes (MPEG 1, 2 and 2.5).
  static bool supports_sample_rate(int rate);

private:
  Synthesizer();
  using PcmSink = std::function<bool(const std::int16_t* samples, int count)>;
  Status run(std::string_view text, const EspeakVoice& voice, int rate, int pitch, const PcmSink& sink);

  std::mutex mutex_;
  int sample_rate_ = 0;
};

}  // namespace quorvel::services
