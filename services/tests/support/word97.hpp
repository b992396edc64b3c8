// A minimal Word 97-2003 (.doc) file for tests: an OLE compound file holding a "WordDocument"
// stream (file information block and the text) and a "1Table" stream (the piece table), which
// antiword and catdoc both read.
#pragma once

#include <filesystem>
#include <string>

namespace quorvel::services::testing {

// Writes `paragraphs_utf8` (paragraphs separated by "\n") as a one-piece Unicode .doc file.
std::filesystem::path write_word97(const std::filesystem::path& path, const std::string& paragraphs_utf8);

}  // namespace quorvel::services::testing
