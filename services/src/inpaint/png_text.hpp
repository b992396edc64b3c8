// The prompt stored with a generated picture: PNG text chunks ("tEXt" and uncompressed
// "iTXt"), either a "parameters" entry in the common "prompt / Negative prompt: / Steps:"
// layout or separate "prompt" and "negative_prompt" entries.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace quorvel::services::inpaint {

// Keyword → text of every readable text chunk; empty for anything that is not a PNG.
std::map<std::string, std::string> png_text_chunks(std::string_view bytes);

struct StoredPrompt {
  std::string prompt;
  std::string negative_prompt;
};

StoredPrompt stored_prompt(std::string_view png_bytes);

}  // namespace quorvel::services::inpaint
