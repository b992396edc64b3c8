// Plain text out of an uploaded document: .txt and .md (UTF-8, or GB18030 when the bytes are
// not UTF-8), .pdf (poppler), .docx (the document's XML inside the zip) and .doc (antiword,
// then catdoc, run without a shell and with a time limit). Failures say what is wrong with the
// document (encrypted, damaged, empty) in words a user can act on.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace quorvel::services {

struct ExtractOptions {
  // Reports extraction progress, 0 to 100.
  std::function<void(int percent)> progress = [](int) {};
  // Longest time an outside converter may run.
  std::chrono::seconds timeout{60};
  // Most text kept (bytes of UTF-8); a longer text is an error rather than a silent cut.
  std::size_t max_text_bytes = 64u << 20;
};

// The document types that can be read, by the part of the name after its last ".".
bool is_supported_document_type(std::string_view type);

// The type of a file name: the part after its last ".", in lower case ("" without one).
std::string document_type_of(std::string_view name);

// The text of `file`, read as `type`, in UTF-8 with "\n" line ends.
Result<std::string> extract_text(const std::filesystem::path& file, std::string_view type,
                                 const ExtractOptions& options = {});

// Bytes that are UTF-8 are returned as they are (without a byte-order mark); anything else is
// read as GB18030. Bytes that are neither are an error.
Result<std::string> decode_plain_text(std::string_view bytes);

// Text of the body of a .docx's "word/document.xml": paragraphs on their own lines, table
// cells separated by " | ", rows on their own lines.
std::string docx_xml_text(std::string_view xml);

}  // namespace quorvel::services
