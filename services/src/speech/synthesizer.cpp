/*
 * Turns text into MP3 by chaining two C libraries inside one blocking call. synthesize sets up a
 * fresh LAME encoder and run makes espeak-ng speak; espeak-ng hands each buffer to on_pcm, which
 * passes it through the sink in Running to the encoder and on to the caller's sink. A false from
 * the caller travels back the same way and ends the speech. speak_pcm takes the same path but
 * collects the samples. Both hold mutex_ throughout, and run relies on that.
 */
#include "speech/synthesizer.hpp"

#include <espeak-ng/speak_lib.h>
#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <memory>

namespace quorvel::services {

namespace {

// espeak-ng hands PCM to one process-wide callback; the running call's sink rides in the user data
// of each event.
struct Running {
  // Borrowed from run's parameter; it stays valid because espeak_Synth in synchronous mode returns
  // only after the last callback.
  const std::function<bool(const std::int16_t*, int)>* sink;
  bool stopped = false;
};

int on_pcm(short* samples, int count, espeak_EVENT* events) {
  auto* running = static_cast<Running*>(events ? events->user_data : nullptr);
  // Returning 1 tells espeak-ng to stop and 0 to go on; after a stop, a late buffer is refused
  // without reaching the sink.
  if (!running || running->stopped) return 1;
  if (samples && count > 0 && !(*running->sink)(samples, count)) {
    running->stopped = true;
    return 1;
  }
  return 0;
}

// espeak-ng's words per minute: 175 is its normal pace; the protocol's rate spans half to double
// speed.
int words_per_minute(int speech_rate) {
  // Each side has its own divisor so that both ends fit: 500 gives factor 2.0 and 350 words per
  // minute, -500 gives 0.5 and 87 after truncation.
  const double factor = speech_rate >= 0 ? 1.0 + speech_rate / 500.0 : 1.0 + speech_rate / 1000.0;
  return std::clamp(static_cast<int>(175 * factor), 80, 450);
}

// 0 maps to espeak-ng's middle pitch, 50; -500 gives 0, and 500 gives 100, which the clamp lowers
// to 99.
int espeak_pitch(int pitch_rate) { return std::clamp(50 + pitch_rate / 10, 0, 99); }

struct LameDeleter {
  void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

}  // namespace

Synthesizer& Synthesizer::instance() {
  static Synthesizer synthesizer;
  return synthesizer;
}

Synthesizer::Synthesizer() {
  // Buffers of 100 ms: small enough that the first MP3 frames leave quickly.
  sample_rate_ = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 100, nullptr, 0);
  if (sample_rate_ > 0) espeak_SetSynthCallback(on_pcm);
}

bool Synthesizer::supports_sample_rate(int rate) {
  constexpr std::array rates{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
  return std::find(rates.begin(), rates.end(), rate) != rates.end();
}

Status Synthesizer::run(std::string_view text, const EspeakVoice& voice, int rate, int pitch, const PcmSink& sink) {
  if (sample_rate_ <= 0) return Error{ErrorKind::Unavailable, "espeak-ng cannot start (is espeak-ng-data installed?)"};
  const std::string name = voice.variant.empty() ? voice.language : voice.language + "+" + voice.variant;
  if (espeak_SetVoiceByName(name.c_str()) != EE_OK) {
    return Error{ErrorKind::Unavailable, "espeak-ng has no voice " + name};
  }
  espeak_SetParameter(espeakRATE, rate, 0);
  espeak_SetParameter(espeakPITCH, pitch, 0);
  espeak_SetParameter(espeakVOLUME, 100, 0);
  Running running{&sink};
  // The view need not end in a zero byte, but espeak_Synth reads a C string; the size passed below
  // counts the terminator.
  const std::string terminated(text);
  const auto result =
      espeak_Synth(terminated.c_str(), terminated.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &running);
  if (result != EE_OK && !running.stopped) return Error{ErrorKind::Internal, "espeak-ng failed to speak"};
  return done();
}

Status Synthesizer::synthesize(const SynthesisRequest& request, const ChunkSink& sink) {
  std::lock_guard lock(mutex_);
  std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
  if (!lame) return Error{ErrorKind::Internal, "LAME cannot start"};
  lame_set_num_channels(lame.get(), 1);
  lame_set_mode(lame.get(), MONO);
  // When espeak-ng did not start, 22050 merely lets LAME initialise; run then returns the
  // Unavailable error.
  lame_set_in_samplerate(lame.get(), sample_rate_ > 0 ? sample_rate_ : 22050);
  lame_set_out_samplerate(lame.get(), request.sample_rate);
  lame_set_brate(lame.get(), request.sample_rate >= 32000 ? 64 : 32);
  lame_set_quality(lame.get(), 7);
  // A streamed file has no room for the summary frame that LAME writes at the start.
  lame_set_bWriteVbrTag(lame.get(), 0);
  // run keeps espeak-ng at 100, its normal level, so the requested volume is applied here alone:
  // 50 halves each sample.
  lame_set_scale(lame.get(), static_cast<float>(std::clamp(request.volume, 0, 100)) / 100.0f);
  if (lame_init_params(lame.get()) < 0) return Error{ErrorKind::Internal, "LAME refused the settings"};

  std::vector<unsigned char> mp3;
  bool stopped = false;
  auto encode = [&](const std::int16_t* samples, int count) {
    // LAME's worst case for one call: 2205 samples get room for 9956 bytes.
    mp3.resize(static_cast<std::size_t>(1.25 * count + 7200));
    const int written = lame_encode_buffer(lame.get(), const_cast<short*>(samples), nullptr, count, mp3.data(),
                                           static_cast<int>(mp3.size()));
    if (written < 0) return false;
    // LAME holds samples back until a frame is full, so zero bytes is normal and the sink is not
    // called. The view points into mp3, which the next buffer overwrites.
    if (written > 0 && !sink({reinterpret_cast<const char*>(mp3.data()), static_cast<std::size_t>(written)})) {
      stopped = true;
      return false;
    }
    return true;
  };
  if (auto spoken = run(request.text, request.voice, words_per_minute(request.speech_rate),
                        espeak_pitch(request.pitch_rate), encode);
      !spoken) {
    return spoken;
  }
  if (stopped) return done();
  mp3.resize(7200);
  const int tail = lame_encode_flush(lame.get(), mp3.data(), static_cast<int>(mp3.size()));
  if (tail > 0) sink({reinterpret_cast<const char*>(mp3.data()), static_cast<std::size_t>(tail)});
  return done();
}

Result<std::vector<std::int16_t>> Synthesizer::speak_pcm(std::string_view text, const EspeakVoice& voice) {
  std::lock_guard lock(mutex_);
  std::vector<std::int16_t> pcm;
  auto collect = [&](const std::int16_t* samples, int count) {
    pcm.insert(pcm.end(), samples, samples + count);
    return true;
  };
  if (auto spoken = run(text, voice, words_per_minute(0), espeak_pitch(0), collect); !spoken) return spoken.error();
  return pcm;
}

}  // namespace quorvel::services
