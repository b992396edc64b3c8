// The Server-Sent Events reader of upstream answers, fed in pieces as the network delivers them:
// the first byte chooses the piece length, and the events must not depend on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "chat/completion/sse_parser.hpp"

using namespace quorvel::services;

namespace {

std::vector<std::string> events_of(std::string_view bytes, std::size_t piece) {
  std::vector<std::string> events;
  SseParser parser([&events](const std::string& data) {
    events.push_back(data);
    return true;
  });
  for (std::size_t at = 0; at < bytes.size(); at += piece) parser.feed(bytes.substr(at, piece));
  parser.finish();
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (events_of(bytes, piece) != events_of(bytes, bytes.size() + 1)) std::abort();
  return 0;
}
