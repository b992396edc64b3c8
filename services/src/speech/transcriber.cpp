/*
 * Feeds audio to PocketSphinx in short steps and turns changes of its voice detector into Begin
 * and End events. An utterance stays open between calls: reset opens the first, and end_utterance
 * closes one, takes its text and opens the next at once, so feed has one to write into. samples_
 * counts the audio since reset and is the clock for event times. The pool lends transcribers out,
 * loading a new one only when none is idle, and a Lease hands its transcriber back when destroyed.
 */
#include "speech/transcriber.hpp"

#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/feat.h>

#include <filesystem>
#include <type_traits>

namespace quorvel::services {

namespace {

constexpr std::int64_t kSampleRate = 16000;
static_assert(std::is_same_v<mfcc_t, float>, "the kept cepstral mean is stored as float");

}  // namespace

Transcriber::Transcriber(ps_decoder_s* decoder, cmd_ln_s* config) : decoder_(decoder), config_(config) {
  // Must run before any audio is decoded: this copy of the model's starting mean is what reset
  // puts back.
  if (auto* cmn = ps_get_feat(decoder_)->cmn_struct) {
    initial_cmn_.resize(static_cast<std::size_t>(cmn->veclen));
    cmn_live_get(cmn, initial_cmn_.data());
  }
}

Transcriber::~Transcriber() {
  ps_free(decoder_);
  cmd_ln_free_r(config_);
}

Result<std::unique_ptr<Transcriber>> Transcriber::load(const std::string& model_dir) {
  namespace fs = std::filesystem;
  const fs::path dir(model_dir);
  const auto hmm = dir / "en-us";
  const auto lm = dir / "en-us.lm.bin";
  const auto dict = dir / "cmudict-en-us.dict";
  for (const auto& needed : {hmm, lm, dict}) {
    if (!fs::exists(needed)) {
      return Error{ErrorKind::Unavailable, "the recognition model is missing " + needed.string() +
                                               " (install pocketsphinx-en-us or set QUORVEL_SPEECH_MODEL_DIR)"};
    }
  }
  // "-vad_postspeech 50": 50 frames of 10 ms, the 500 ms of silence that ends a sentence.
  cmd_ln_t* config =
      cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict", dict.c_str(), "-samprate",
                  "16000", "-vad_postspeech", "50", "-logfn", "/dev/null", nullptr);
  if (!config) return Error{ErrorKind::Internal, "PocketSphinx refused its settings"};
  ps_decoder_t* decoder = ps_init(config);
  if (!decoder) {
    cmd_ln_free_r(config);
    return Error{ErrorKind::Internal, "PocketSphinx cannot load the model in " + model_dir};
  }
  auto transcriber = std::unique_ptr<Transcriber>(new Transcriber(decoder, config));
  transcriber->reset();
  return transcriber;
}

void Transcriber::reset() {
  // The decoder takes one utterance at a time, so one left open by the previous user is closed and
  // its text dropped.
  if (utterance_open_) ps_end_utt(decoder_);
  // A new transcription is a new stream, perhaps from another microphone and speaker. The decoder
  // keeps adapting its noise level and cepstral mean from what it heard, and a mean carried over
  // from the last connection makes it mishear this one ("hello world" came out as "so will").
  ps_start_stream(decoder_);
  if (auto* cmn = ps_get_feat(decoder_)->cmn_struct) cmn_live_set(cmn, initial_cmn_.data());
  carry_.clear();
  in_sentence_ = false;
  samples_ = 0;
  ps_start_utt(decoder_);
  utterance_open_ = true;
}

std::optional<SentenceEvent> Transcriber::end_utterance() {
  // Closing the utterance first makes PocketSphinx finish its search, so the hypothesis read below
  // is final. It is null when nothing was recognised, which gives an empty text.
  ps_end_utt(decoder_);
  utterance_open_ = false;
  // The hypothesis belongs to the decoder until the next utterance starts: copy it first.
  const char* hypothesis = ps_get_hyp(decoder_, nullptr);
  std::string text = hypothesis ? hypothesis : "";
  const bool was_sentence = in_sentence_;
  in_sentence_ = false;
  ps_start_utt(decoder_);
  utterance_open_ = true;
  if (!was_sentence) return std::nullopt;
  return SentenceEvent{SentenceEvent::Kind::End, std::move(text), samples_ * 1000 / kSampleRate, sentence_begin_ms_};
}

std::vector<SentenceEvent> Transcriber::feed(std::string_view pcm) {
  std::vector<SentenceEvent> events;
  std::string bytes = carry_;
  bytes.append(pcm);
  carry_.clear();
  // The last byte of an odd total is half a sample and waits in carry_: 3 bytes feed one sample
  // and keep one byte.
  if (bytes.size() % 2 == 1) {
    carry_ = bytes.substr(bytes.size() - 1);
    bytes.pop_back();
  }
  // Small steps, so a sentence boundary inside a long frame is noticed where it happens.
  constexpr std::size_t kStep = 1600;  // 50 ms
  std::vector<std::int16_t> samples(kStep);
  // offset counts bytes while count is in samples: a full step is 3200 bytes, 1600 samples or 100
  // ms, and the last may be shorter.
  for (std::size_t offset = 0; offset < bytes.size(); offset += kStep * 2) {
    const std::size_t count = std::min(kStep, (bytes.size() - offset) / 2);
    for (std::size_t i = 0; i < count; ++i) {
      const auto lo = static_cast<unsigned char>(bytes[offset + 2 * i]);
      const auto hi = static_cast<unsigned char>(bytes[offset + 2 * i + 1]);
      // Samples are little-endian: bytes 0x34 0x12 give 0x1234. The unsigned casts above keep a
      // low byte of 0x80 or more from sign-extending over the high one.
      samples[i] = static_cast<std::int16_t>(lo | (hi << 8));
    }
    ps_process_raw(decoder_, samples.data(), count, FALSE, FALSE);
    samples_ += static_cast<std::int64_t>(count);
    const bool speaking = ps_get_in_speech(decoder_) != 0;
    if (speaking && !in_sentence_) {
      in_sentence_ = true;
      // samples_ already includes this step, so the time is that of its end: speech noticed in the
      // third full step after reset begins at 4800 samples, 300 ms.
      sentence_begin_ms_ = samples_ * 1000 / kSampleRate;
      events.push_back({SentenceEvent::Kind::Begin, {}, sentence_begin_ms_, sentence_begin_ms_});
    } else if (!speaking && in_sentence_) {
      if (auto end = end_utterance()) events.push_back(std::move(*end));
    }
  }
  return events;
}

std::optional<SentenceEvent> Transcriber::finish_sentence() {
  if (!in_sentence_) return std::nullopt;
  return end_utterance();
}

TranscriberPool::Lease::~Lease() {
  // A moved-from Lease keeps its pool_ but has an empty transcriber_, so it gives nothing back.
  if (pool_ && transcriber_) pool_->give_back(std::move(transcriber_));
}

Result<TranscriberPool::Lease> TranscriberPool::acquire() {
  std::unique_ptr<Transcriber> ready;
  {
    std::lock_guard lock(mutex_);
    if (in_use_ >= capacity_) {
      return Error{ErrorKind::Unavailable, "too many transcriptions at once; try again shortly"};
    }
    // The slot is taken before the lock is released, so slow loads can run in parallel without
    // exceeding capacity_; a failed load returns its slot.
    ++in_use_;
    if (!idle_.empty()) {
      ready = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  if (!ready) {
    auto loaded = Transcriber::load(model_dir_);
    if (!loaded) {
      std::lock_guard lock(mutex_);
      --in_use_;
      return loaded.error();
    }
    ready = std::move(loaded.value());
  }
  ready->reset();
  return Lease(this, std::move(ready));
}

void TranscriberPool::give_back(std::unique_ptr<Transcriber> transcriber) {
  std::lock_guard lock(mutex_);
  --in_use_;
  idle_.push_back(std::move(transcriber));
}

std::size_t TranscriberPool::in_use() const {
  std::lock_guard lock(mutex_);
  return in_use_;
}

}  // namespace quorvel::services
