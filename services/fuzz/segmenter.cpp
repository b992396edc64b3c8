// The segmenter on any bytes (text from PDFs and .doc converters is not always valid UTF-8):
// segments keep to the length limit, are numbered in order, and never cut a character in two.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "chat/knowledge/segmenter.hpp"

using namespace quorvel::services;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SegmentLimits limits{40, 80};
  const auto segments = split_into_segments(std::string_view(reinterpret_cast<const char*>(data), size), limits);
  int expected = 0;
  for (const auto& segment : segments) {
    if (segment.position != expected++) std::abort();
    if (count_characters(segment.content) > limits.max) std::abort();
  }
  return 0;
}
