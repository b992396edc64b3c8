// Uploaded .txt and .md bytes: UTF-8 or GB18030, then the segmenter on whatever text came out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "chat/knowledge/extract.hpp"
#include "chat/knowledge/segmenter.hpp"

using namespace quorvel::services;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = decode_plain_text(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!text) return 0;
  for (const auto& segment : split_into_segments(text.value())) {
    if (count_characters(segment.content) > SegmentLimits{}.max) std::abort();
  }
  return 0;
}
