// .pdf through poppler: page by page, in reading order (the text flow poppler finds, so a
// two-column page reads one column after the other rather than across).
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <memory>
#include <mutex>

#include "chat/knowledge/extract.hpp"

namespace quorvel::services {

namespace {

// Poppler reports every oddity of a damaged file on stderr; our own error says what matters.
void quiet_poppler() {
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

}  // namespace

Result<std::string> pdf_text(const std::filesystem::path& file, const ExtractOptions& options) {
  quiet_poppler();
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(file.string()));
  if (!doc) return Error{ErrorKind::InvalidValue, "the PDF file is damaged and cannot be read"};
  if (doc->is_locked()) return Error{ErrorKind::InvalidValue, "the PDF is protected by a password"};
  const int pages = doc->pages();
  std::string text;
  int reported = -1;
  for (int i = 0; i < pages; ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    if (page) {
      const auto bytes = page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
      text.append(bytes.begin(), bytes.end());
      // Pages are paragraphs apart; a form feed from poppler is not text.
      while (!text.empty() && (text.back() == '\f' || text.back() == '\n')) text.pop_back();
      text += "\n\n";
    }
    if (text.size() > options.max_text_bytes) return Error{ErrorKind::PayloadTooLarge, "the PDF holds too much text"};
    const int percent = static_cast<int>((i + 1) * 100LL / pages);
    if (percent != reported) options.progress(reported = percent);
  }
  return text;
}

}  // namespace quorvel::services
