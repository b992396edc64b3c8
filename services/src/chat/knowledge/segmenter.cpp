#include "chat/knowledge/segmenter.hpp"

#include "chat/knowledge/utf8.hpp"

namespace quorvel::services {

namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

char32_t decode_at(std::string_view s, std::size_t& i) { return next_code_point(s, i); }

bool is_wide(char32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Lines of one paragraph joined: wrapped lines of Chinese text join directly, others with a
// space; runs of blanks become one space.
std::string join_lines(std::string_view paragraph) {
  std::string out;
  std::size_t i = 0;
  char32_t last = 0;
  bool pending_break = false;
  bool pending_space = false;
  while (i < paragraph.size()) {
    const char c = paragraph[i];
    if (c == '\n') {
      pending_break = true;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r') {
      pending_space = true;
      ++i;
      continue;
    }
    const auto start = i;
    const auto cp = decode_at(paragraph, i);
    if (!out.empty() && (pending_space || pending_break)) {
      if (pending_space || !(is_wide(last) && is_wide(cp))) out += ' ';
    }
    pending_space = pending_break = false;
    out.append(paragraph.substr(start, i - start));
    last = cp;
  }
  return out;
}

// Paragraphs are separated by lines that hold nothing but blanks.
std::vector<std::string> paragraphs_of(std::string_view text) {
  std::vector<std::string> out;
  std::string lines;
  auto flush = [&] {
    const auto paragraph = trim(lines);
    if (!paragraph.empty()) out.push_back(join_lines(paragraph));
    lines.clear();
  };
  std::size_t start = 0;
  while (start < text.size()) {
    auto nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    const auto line = text.substr(start, nl - start);
    if (trim(line).empty()) {
      flush();
    } else {
      lines.append(line);
      lines += '\n';
    }
    start = nl + 1;
  }
  flush();
  return out;
}

char32_t first_code_point(std::string_view s) {
  std::size_t i = 0;
  return s.empty() ? 0 : decode_at(s, i);
}

bool ends_sentence(char32_t cp) {
  return cp == U'。' || cp == U'！' || cp == U'？' || cp == U'；' || cp == U'…';
}

// Sentences of a joined paragraph, each with its closing mark.
std::vector<std::string_view> sentences_of(std::string_view p) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < p.size()) {
    const auto cp = decode_at(p, i);
    bool cut = ends_sentence(cp);
    if (!cut && (cp == '.' || cp == '!' || cp == '?' || cp == ';') && (i >= p.size() || p[i] == ' ')) cut = true;
    if (!cut) continue;
    // Closing quotes and brackets stay with their sentence.
    while (i < p.size()) {
      auto j = i;
      const auto next = decode_at(p, j);
      if (next != U'”' && next != U'’' && next != U'）' && next != ')' && next != '"' && next != U'」') break;
      i = j;
    }
    const auto sentence = trim(p.substr(start, i - start));
    if (!sentence.empty()) out.push_back(sentence);
    start = i;
  }
  const auto rest = trim(p.substr(start));
  if (!rest.empty()) out.push_back(rest);
  return out;
}

// Cuts a too-long piece at `max` code points, preferring a space near the cut. What is left is
// counted down rather than counted again, so a text without any punctuation costs its length.
std::vector<std::string_view> cut_long(std::string_view s, std::size_t max) {
  std::vector<std::string_view> out;
  std::size_t remaining = count_characters(s);
  while (remaining > max) {
    std::size_t i = 0;
    std::size_t last_space = 0;
    // Steps by characters as count_characters counts them: a decoder may take a broken
    // sequence's following bytes with it, which would leave the piece over the limit.
    for (std::size_t n = 0; n < max && i < s.size(); ++n) {
      ++i;
      while (i < s.size() && is_continuation(static_cast<unsigned char>(s[i]))) ++i;
      if (i < s.size() && s[i] == ' ' && n > max / 2) last_space = i;
    }
    const auto cut = last_space ? last_space : i;
    out.push_back(trim(s.substr(0, cut)));
    const auto rest = trim(s.substr(cut));
    remaining -= count_characters(s.substr(0, s.size() - rest.size()));
    s = rest;
  }
  if (!s.empty()) out.push_back(s);
  return out;
}

}  // namespace

std::size_t count_characters(std::string_view utf8) {
  std::size_t n = 0;
  for (const char c : utf8) n += !is_continuation(static_cast<unsigned char>(c));
  return n;
}

std::vector<Segment> split_into_segments(std::string_view text, SegmentLimits limits) {
  std::vector<Segment> segments;
  std::string current;
  std::size_t current_chars = 0;
  auto flush = [&] {
    if (current.empty()) return;
    segments.push_back(Segment{static_cast<int>(segments.size()), current, static_cast<int>(current_chars)});
    current.clear();
    current_chars = 0;
  };
  for (const auto& paragraph : paragraphs_of(text)) {
    // A paragraph starts on a new line of the segment it joins.
    bool paragraph_start = true;
    for (const auto sentence : sentences_of(paragraph)) {
      for (const auto piece : cut_long(sentence, limits.max)) {
        const auto chars = count_characters(piece);
        if (!current.empty() && current_chars + chars + 1 > limits.max) flush();
        if (current_chars >= limits.target) flush();
        if (!current.empty()) {
          // Chinese sentences follow each other without a space.
          current += paragraph_start ? "\n" : is_wide(first_code_point(piece)) ? "" : " ";
        }
        current.append(piece);
        current_chars = count_characters(current);
        paragraph_start = false;
      }
    }
  }
  flush();
  return segments;
}

}  // namespace quorvel::services
