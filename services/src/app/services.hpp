// The whole local-services process minus signal handling: opens the data folder, then binds
// and runs the chat service, the object store, the UI server and the prediction server on
// their own threads. Tests
// start it in-process on port 0.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "chat/context.hpp"
#include "core/result.hpp"
#include "core/settings.hpp"

namespace quorvel::services {

class SpeechGateway;

class Services {
public:
  // Binds every listener (port 0 picks a free one) and starts serving.
  static Result<std::unique_ptr<Services>> start(Settings settings, Clock clock = system_clock());

  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  int chat_port() const;
  int object_store_port() const;
  int ui_port() const;
  int prediction_port() const;
  int inpaint_port() const;
  int speech_port() const;
  const SpeechGateway& speech_gateway() const;

  // One machine-readable line per listener: "listening <name> <url>".
  std::vector<std::string> listening_lines() const;

  // Ends streaming replies, stops the listeners and waits for their threads; idempotent.
  void stop();

  struct State;

private:
  explicit Services(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace quorvel::services
