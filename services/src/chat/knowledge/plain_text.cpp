/*
 * Turns the raw bytes of a text document into UTF-8 with a single kind of line end.
 * decode_plain_text strips a leading byte order mark, keeps bytes that pass is_utf8 and converts
 * the rest from GB18030. One last pass over the result settles line ends and drops NULs, whichever
 * way the text came.
 */
#include <iconv.h>

#include <cerrno>

#include "chat/knowledge/extract.hpp"

namespace quorvel::services {

namespace {

bool is_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t extra = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // Lead bytes C0 and C1 could start nothing but overlong two-byte forms, and F5 and up lie
    // beyond U+10FFFF, so they fall through to the refusal.
    if (c >= 0xC2 && c <= 0xDF) extra = 1;
    else if (c >= 0xE0 && c <= 0xEF) extra = 2;
    else if (c >= 0xF0 && c <= 0xF4) extra = 3;
    else return false;
    if (i + extra >= bytes.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    // Overlong three-byte forms and surrogates.
    const auto next = static_cast<unsigned char>(bytes[i + 1]);
    if (c == 0xE0 && next < 0xA0) return false;
    if (c == 0xED && next >= 0xA0) return false;
    if (c == 0xF0 && next < 0x90) return false;
    if (c == 0xF4 && next >= 0x90) return false;
    i += extra + 1;
  }
  return true;
}

Result<std::string> from_gb18030(std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-8", "GB18030");
  if (cd == reinterpret_cast<iconv_t>(-1)) return Error{ErrorKind::Internal, "GB18030 is not available"};
  std::string out(bytes.size() * 2 + 16, '\0');
  char* in_ptr = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  while (in_left > 0) {
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) {
      // resize may move the buffer, so the write position is rebuilt from the count of bytes
      // written. iconv has already advanced in_ptr past what it converted and resumes there.
      const auto used = out.size() - out_left;
      out.resize(out.size() * 2);
      out_ptr = out.data() + used;
      out_left = out.size() - used;
      continue;
    }
    iconv_close(cd);
    return Error{ErrorKind::InvalidValue, "the text is neither UTF-8 nor GB18030"};
  }
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

Result<std::string> decode_plain_text(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::string text;
  if (is_utf8(bytes)) {
    text.assign(bytes);
  } else {
    auto converted = from_gb18030(bytes);
    if (!converted) return converted.error();
    text = std::move(converted.value());
  }
  // One kind of line end.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // CR LF and a lone CR each become one LF: "a\r\nb\rc" gives "a\nb\nc".
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] != '\0') {
      out += text[i];
    }
  }
  return out;
}

}  // namespace quorvel::services
