// The speech gateway: one WebSocket listener at "/ws/v1?token=…" that transcribes PCM to sentences
// ("SpeechTranscriber") and speaks text to MP3 ("SpeechSynthesizer"), offline with PocketSphinx and
// espeak-ng, or relays every connection to an upstream gateway when one is configured. Control
// messages and events are JSON text frames {header, payload}; audio goes in binary frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/caller_guard.hpp"
#include "core/result.hpp"
#include "core/speech_settings.hpp"
#include "core/speech_tokens.hpp"

namespace quorvel::services {

class SpeechGateway {
public:
  struct Dependencies {
    const SpeechSettings& settings;
    const SpeechTokens& tokens;
    std::function<std::int64_t()> now_seconds;
    // Origin and Host checks of the upgrade request; none when null.
    const CallerGuard* guard = nullptr;
  };

  // Binds host:settings.port (0 picks a free one) and starts serving on its own threads.
  static Result<std::unique_ptr<SpeechGateway>> start(const std::string& host, Dependencies deps);

  ~SpeechGateway();
  SpeechGateway(const SpeechGateway&) = delete;
  SpeechGateway& operator=(const SpeechGateway&) = delete;

  int port() const;

  // Connections alive and tasks (a synthesis, or recognition work) running; both drop to zero once
  // every client has gone.
  std::size_t open_connections() const;
  std::size_t running_tasks() const;

  // Closes every connection, cancels running syntheses and joins the threads; idempotent.
  void stop();

  struct State;

private:
  explicit SpeechGateway(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace quorvel::services
