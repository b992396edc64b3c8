// .docx: a zip whose "word/document.xml" holds the body. Only the tags that carry text and
// structure are read (paragraphs, runs' text, tabs, breaks, table rows and cells); the rest of
// the XML is skipped, so no general XML parser is needed.
#include <zip.h>

#include <memory>

#include "chat/knowledge/extract.hpp"
#include "chat/knowledge/utf8.hpp"

namespace quorvel::services {

namespace {

// 256 times 2^20, or 268,435,456 bytes.
constexpr zip_uint64_t kMaxXmlBytes = 256u << 20;

std::string decode_entities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const auto end = text.find(';', i);
    // The longest valid references, "&#x10FFFF;" and "&#1114111;", have their semicolon 9 places
    // after the ampersand. Anything further away is taken as a plain "&", and the text after it is
    // read normally.
    if (end == std::string_view::npos || end - i > 10) {
      out += '&';
      continue;
    }
    const auto name = text.substr(i + 1, end - i - 1);
    if (name == "amp") out += '&';
    else if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "quot") out += '"';
    else if (name == "apos") out += '\'';
    else if (!name.empty() && name[0] == '#') {
      unsigned long code = 0;
      try {
        // The number starts after "#x" or "#". With no digits, as in "&#;", or with a number too
        // large for the type, stoul throws and the replacement character is used.
        code = name.size() > 1 && (name[1] == 'x' || name[1] == 'X') ? std::stoul(std::string(name.substr(2)), nullptr, 16)
                                                                       : std::stoul(std::string(name.substr(1)));
      } catch (...) {
        code = 0xFFFD;
      }
      // Zero, surrogates and values above the Unicode range cannot be written as text, so they
      // become U+FFFD too.
      if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
      append_utf8(out, static_cast<char32_t>(code));
    } else {
      // An unknown name such as "&nbsp;" is kept as it stands.
      out.append(text.substr(i, end - i + 1));
    }
    i = end;
  }
  return out;
}

// "w:t" of "<w:t xml:space=\"preserve\">", "/w:p" of "</w:p>", "w:br/" of "<w:br/>".
std::string_view tag_name(std::string_view tag) {
  const auto end = tag.find_first_of(" \t\r\n>");
  auto name = tag.substr(0, end);
  if (!name.empty() && name.back() == '/') name.remove_suffix(1);
  return name;
}

void trim_trailing(std::string& text, std::string_view what) {
  // Removes every repetition, not just one: "a |  | " loses both separators, so empty cells at the
  // end of a row vanish. The text to remove must not be empty, or the loop would not end.
  while (text.size() >= what.size() && text.compare(text.size() - what.size(), what.size(), what) == 0) {
    text.resize(text.size() - what.size());
  }
}

}  // namespace

std::string docx_xml_text(std::string_view xml) {
  std::string out;
  bool in_text = false;
  std::size_t i = 0;
  while (i < xml.size()) {
    const auto open = xml.find('<', i);
    // Text is taken only inside "w:t", so line breaks and indentation between tags stay out. If no
    // further tag follows, the rest is still taken before the loop ends.
    if (in_text) out += decode_entities(xml.substr(i, open == std::string_view::npos ? xml.npos : open - i));
    if (open == std::string_view::npos) break;
    const auto close = xml.find('>', open);
    if (close == std::string_view::npos) break;
    const auto tag = xml.substr(open + 1, close - open - 1);
    const auto name = tag_name(tag);
    const bool self_closing = !tag.empty() && tag.back() == '/';
    // Names are compared whole, so "w:tab" and "w:tbl" are not taken for "w:t". A self-closing
    // "<w:t/>" has no end tag and must not switch text on.
    if (name == "w:t") in_text = !self_closing;
    else if (name == "/w:t") in_text = false;
    else if (name == "w:tab") out += '\t';
    else if (name == "w:br" || name == "w:cr") out += '\n';
    else if (name == "/w:p") out += '\n';
    else if (name == "/w:tc") {
      // The paragraph in a cell has already added its line break. Cells "A" and "B" give "A | B |
      // ", and the end of the row turns that into "A | B" and a new line.
      trim_trailing(out, "\n");
      out += " | ";
    } else if (name == "/w:tr") {
      trim_trailing(out, " | ");
      out += '\n';
    } else if (name == "/w:tbl") {
      out += '\n';
    }
    i = close + 1;
  }
  return out;
}

Result<std::string> docx_text(const std::filesystem::path& file) {
  int error = 0;
  // Discarding closes the archive without writing anything. The entry opened below is declared
  // later and so is closed first.
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(file.c_str(), ZIP_RDONLY, &error), &zip_discard);
  if (!archive) return Error{ErrorKind::InvalidValue, "the .docx file is damaged (not a zip archive)"};
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The size must be known, because it is both the limit tested next and the length of the buffer.
  if (zip_stat(archive.get(), "word/document.xml", 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
    return Error{ErrorKind::InvalidValue, "the .docx file has no document body (it may be encrypted or damaged)"};
  }
  // A tiny archive that inflates to gigabytes is refused before it is read.
  if (stat.size > kMaxXmlBytes) return Error{ErrorKind::PayloadTooLarge, "the .docx document body is too large"};
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(zip_fopen(archive.get(), "word/document.xml", 0), &zip_fclose);
  if (!entry) return Error{ErrorKind::InvalidValue, "the .docx document body cannot be read"};
  std::string xml(static_cast<std::size_t>(stat.size), '\0');
  zip_int64_t total = 0;
  // One read may return less than asked for, so it is repeated until the buffer is full. If the
  // data ends early, the resize below cuts off the unused zero bytes.
  while (total < static_cast<zip_int64_t>(xml.size())) {
    const auto read = zip_fread(entry.get(), xml.data() + total, xml.size() - static_cast<std::size_t>(total));
    if (read < 0) return Error{ErrorKind::InvalidValue, "the .docx document body is damaged"};
    if (read == 0) break;
    total += read;
  }
  xml.resize(static_cast<std::size_t>(total));
  return docx_xml_text(xml);
}

}  // namespace quorvel::services
