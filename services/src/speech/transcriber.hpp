// Offline recognition with PocketSphinx and its US-English model: audio goes in as 16 kHz 16-bit
// mono PCM, sentences come out, cut where the recogniser's voice detector hears silence. Other
// languages need an upstream gateway.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

struct ps_decoder_s;
struct cmd_ln_s;

namespace quorvel::services {

struct SentenceEvent {
  enum class Kind { Begin, End } kind;
  std::string result;              // the recognised text, for End
  std::int64_t time_ms = 0;        // audio time of the event
  std::int64_t begin_time_ms = 0;  // for End: where the sentence began
};

// One recogniser for one transcription at a time. Not thread-safe; a pool hands them out.
class Transcriber {
public:
  ~Transcriber();
  Transcriber(const Transcriber&) = delete;
  Transcriber& operator=(const Transcriber&) = delete;

  // Loads the model from `model_dir` (a second or so, about 40 MB).
  static Result<std::unique_ptr<Transcriber>> load(const std::string& model_dir);

  // Starts a new transcription from audio time 0.
  void reset();

  // Feeds PCM bytes (an odd byte waits for its partner); returns the events they caused.
  std::vector<SentenceEvent> feed(std::string_view pcm);

  // Ends the open sentence, if any, as if silence had followed.
  std::optional<SentenceEvent> finish_sentence();

  bool in_sentence() const { return in_sentence_; }

private:
  Transcriber(ps_decoder_s* decoder, cmd_ln_s* config);
  std::optional<SentenceEvent> end_utterance();

  ps_decoder_s* decoder_;
  cmd_ln_s* config_;
  std::vector<float> initial_cmn_;
  std::string carry_;
  bool in_sentence_ = false;
  bool utterance_open_ = false;
  std::int64_t samples_ = 0;
  std::int64_t sentence_begin_ms_ = 0;
};

// Recognisers are big and slow to load: they are kept and reused, at most `capacity` at once.
class TranscriberPool {
public:
  TranscriberPool(std::string model_dir, std::size_t capacity)
      : model_dir_(std::move(model_dir)), capacity_(capacity) {}

  class Lease {
  public:
    Lease(TranscriberPool* pool, std::unique_ptr<Transcriber> transcriber)
        : pool_(pool), transcriber_(std::move(transcriber)) {}
    Lease(Lease&&) = default;
    Lease& operator=(Lease&&) = default;
    ~Lease();
    Transcriber& operator*() { return *transcriber_; }
    Transcriber* operator->() { return transcriber_.get(); }

  private:
    TranscriberPool* pool_;
    std::unique_ptr<Transcriber> transcriber_;
  };

  // A recogniser, loading one when none is idle; Unavailable when `capacity` are in use.
  Result<Lease> acquire();

  std::size_t in_use() const;

private:
  void give_back(std::unique_ptr<Transcriber> transcriber);

  std::string model_dir_;
  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Transcriber>> idle_;
  std::size_t in_use_ = 0;
};

}  // namespace quorvel::services
