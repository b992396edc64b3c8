// Text frames of the speech gateway: the control message and the start payloads.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "speech/protocol.hpp"

using namespace quorvel::services;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto message = speech::parse_control(text);
  if (!message) return 0;
  (void)speech::transcription_start(message.value().payload);
  (void)speech::synthesis_start(message.value().payload, 300);
  (void)speech::task_failed(message.value().task_id, speech::kBadMessage, message.value().name).dump();
  return 0;
}
