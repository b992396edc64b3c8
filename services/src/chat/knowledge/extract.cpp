/*
 * Turns an uploaded file into UTF-8 text by picking a reader from its type. extract_text checks
 * that the file exists and is not empty, hands it to read_plain or to the converter for its
 * format, then refuses a result that holds only whitespace. Types are compared exactly, so they
 * must be in lower case, as document_type_of returns them.
 */
#include "chat/knowledge/extract.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

namespace quorvel::services {

Result<std::string> pdf_text(const std::filesystem::path& file, const ExtractOptions& options);
Result<std::string> docx_text(const std::filesystem::path& file);
Result<std::string> doc_text(const std::filesystem::path& file, const ExtractOptions& options);

namespace {

constexpr std::array<std::string_view, 5> kTypes{"txt", "md", "pdf", "docx", "doc"};

bool has_text(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\n' && c != '\t' && c != '\r'; });
}

Result<std::string> read_plain(const std::filesystem::path& file, const ExtractOptions& options) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error{ErrorKind::NotFound, "the uploaded file is missing"};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The limit is checked on the raw bytes, before decoding.
  if (bytes.size() > options.max_text_bytes) return Error{ErrorKind::PayloadTooLarge, "the text file is too large"};
  options.progress(100);
  return decode_plain_text(bytes);
}

}  // namespace

bool is_supported_document_type(std::string_view type) {
  return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

// "Report.PDF" gives "pdf" and "a.tar.gz" gives "gz"; a name with no dot, or with nothing after
// its last one, gives "".
std::string document_type_of(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string type(name.substr(dot + 1));
  for (auto& c : type) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return type;
}

Result<std::string> extract_text(const std::filesystem::path& file, std::string_view type,
                                 const ExtractOptions& options) {
  std::error_code ec;
  // The error_code overload turns a filesystem failure into a Result error instead of an
  // exception.
  if (!std::filesystem::is_regular_file(file, ec)) return Error{ErrorKind::NotFound, "the uploaded file is missing"};
  if (std::filesystem::file_size(file, ec) == 0) return Error{ErrorKind::InvalidValue, "the document is empty"};
  // This error stands unless a branch below replaces it, so an unlisted type ends here.
  Result<std::string> text = Error{ErrorKind::InvalidValue, "documents of type '" + std::string(type) + "' cannot be read"};
  if (type == "txt" || type == "md") text = read_plain(file, options);
  else if (type == "pdf") text = pdf_text(file, options);
  else if (type == "docx") text = docx_text(file);
  else if (type == "doc") text = doc_text(file, options);
  if (!text) return text;
  // A scanned PDF can convert without error and still yield only blank lines.
  if (!has_text(text.value())) {
    return Error{ErrorKind::InvalidValue, type == "pdf" ? "the PDF holds no text (scanned pages are not read)"
                                                        : "the document is empty"};
  }
  options.progress(100);
  return text;
}

}  // namespace quorvel::services
