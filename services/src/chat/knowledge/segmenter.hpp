// Splits a document's text into segments for retrieval: paragraphs first, sentences within a
// paragraph, packed up to a target length; short paragraphs join their neighbours so a heading
// travels with the text under it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::services {

struct Segment {
  int position = 0;     // 0-based, in document order
  std::string content;  // UTF-8
  int word_count = 0;   // characters (code points)
};

struct SegmentLimits {
  std::size_t target = 300;  // a segment grows by whole sentences until it reaches this
  std::size_t max = 600;     // no segment is longer; a longer sentence is cut
};

std::vector<Segment> split_into_segments(std::string_view text, SegmentLimits limits = {});

// Code points of UTF-8 text.
std::size_t count_characters(std::string_view utf8);

}  // namespace quorvel::services
