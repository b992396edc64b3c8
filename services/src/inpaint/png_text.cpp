/*
 * Reads the prompts stored in a PNG by walking its chunks, without decoding the image. The walk
 * collects keyword and text pairs into a map, and the prompt lookup then picks its entries from
 * that map. Damaged or cut-off input ends the walk early and keeps what was found up to there, so
 * callers get empty strings rather than an error.
 */
#include "inpaint/png_text.hpp"

#include <cstdint>

namespace quorvel::services::inpaint {

namespace {

// The caller must make sure that four bytes exist at `at`. The unsigned cast stops bytes of 0x80
// and above from being sign-extended over the higher ones; 00 00 01 02 gives 258.
std::uint32_t be32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::map<std::string, std::string> png_text_chunks(std::string_view b) {
  std::map<std::string, std::string> chunks;
  if (b.size() < 8 || b.substr(0, 8) != "\x89PNG\r\n\x1a\n") return chunks;
  std::size_t at = 8;
  // Each chunk has 12 bytes around its data: length, type and a trailing checksum, which is
  // skipped unchecked.
  while (at + 12 <= b.size()) {
    const std::size_t length = be32(b, at);
    const auto type = b.substr(at + 4, 4);
    // The loop condition keeps this subtraction from wrapping, and comparing this way avoids
    // adding an untested length to `at`.
    if (length > b.size() - at - 12) break;
    const auto data = b.substr(at + 8, length);
    const auto nul = data.find('\0');
    if (type == "tEXt" && nul != std::string_view::npos) {
      // A keyword that occurs again replaces the earlier text.
      chunks[std::string(data.substr(0, nul))] = std::string(data.substr(nul + 1));
    } else if (type == "iTXt" && nul != std::string_view::npos && nul + 2 < data.size() && data[nul + 1] == 0) {
      // Uncompressed only: keyword, flags, language tag, translated keyword, text.
      const auto language_end = data.find('\0', nul + 3);
      const auto translated_end =
          language_end == std::string_view::npos ? language_end : data.find('\0', language_end + 1);
      // A missing terminator after the language tag or the translated keyword means the text
      // cannot be located, so the chunk is skipped.
      if (translated_end != std::string_view::npos) {
        chunks[std::string(data.substr(0, nul))] = std::string(data.substr(translated_end + 1));
      }
    } else if (type == "IEND") {
      break;
    }
    at += 12 + length;
  }
  return chunks;
}

StoredPrompt stored_prompt(std::string_view png_bytes) {
  const auto chunks = png_text_chunks(png_bytes);
  StoredPrompt found;
  if (auto it = chunks.find("parameters"); it != chunks.end()) {
    const std::string_view text = it->second;
    const auto negative = text.find("Negative prompt:");
    const auto steps = text.find("\nSteps:");
    // npos is the largest size_t, so the minimum is whichever marker comes first, or the whole
    // text when neither exists. "a cat\nNegative prompt: blur\nSteps: 20" gives "a cat" and
    // "blur".
    const auto prompt_end = std::min(negative, steps);
    found.prompt = trimmed(text.substr(0, prompt_end));
    if (negative != std::string_view::npos) {
      const auto start = negative + std::string_view("Negative prompt:").size();
      const auto end = steps != std::string_view::npos && steps > start ? steps : text.size();
      found.negative_prompt = trimmed(text.substr(start, end - start));
    }
  }
  // The separate entries only fill what "parameters" left empty.
  if (auto it = chunks.find("prompt"); it != chunks.end() && found.prompt.empty()) found.prompt = trimmed(it->second);
  if (auto it = chunks.find("negative_prompt"); it != chunks.end() && found.negative_prompt.empty()) {
    found.negative_prompt = trimmed(it->second);
  }
  return found;
}

}  // namespace quorvel::services::inpaint
