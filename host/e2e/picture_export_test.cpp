// The picture export in the real window: the card rendered to PNG in the webview, written
// through the real GTK save dialog and the host's binary write, and read back from disk.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "session.hpp"

namespace quorvel::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Valid only while a test is running; outside one, GoogleTest has no current test and returns
// null.
std::string test_name() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

// The CRC that PNG chunks carry, taken a byte at a time through a table built on the first call.
// The register starts with all bits set and is inverted at the end, so empty input gives 0.
std::uint32_t crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // Bits are handled lowest first, so the register shifts right and the polynomial is in its
      // reflected form.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xffffffffu;
  for (unsigned char byte : bytes) c = table[(c ^ byte) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

// The caller must ensure that four bytes exist at `at`, since indexing a string_view is unchecked.
// Each byte goes through unsigned char first, or values above 0x7f would be sign-extended and
// spoil the higher bits. The bytes 00 00 01 2c give 300.
std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The size of a sound PNG: the signature, IHDR first, every chunk's CRC right, picture data,
// and IEND closing the file. Anything else fails the test with the reason.
std::optional<PngSize> check_png(std::string_view bytes) {
  constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
  // For input shorter than eight bytes substr returns what there is, which compares unequal
  // instead of reading past the end.
  if (bytes.substr(0, 8) != signature) {
    ADD_FAILURE() << "no PNG signature";
    return std::nullopt;
  }
  PngSize size;
  bool has_data = false;
  std::size_t at = 8;
  // A chunk is at least 12 bytes: length, type and CRC, four each, around data that may be empty.
  for (int index = 0; at + 12 <= bytes.size(); ++index) {
    const std::uint32_t length = big_endian(bytes, at);
    // A chunk that claims more bytes than remain ends the loop, and the file is then reported as
    // lacking IEND.
    if (at + 12 + length > bytes.size()) break;
    const std::string_view type = bytes.substr(at + 4, 4);
    // The CRC covers the type and the data but not the length. For a 13-byte IHDR that is 17 bytes
    // from offset 4, with the stored CRC at offset 21.
    if (crc32(bytes.substr(at + 4, 4 + length)) != big_endian(bytes, at + 8 + length)) {
      ADD_FAILURE() << "bad CRC in chunk " << type;
      return std::nullopt;
    }
    if (index == 0 && type != "IHDR") {
      ADD_FAILURE() << "the first chunk is " << type;
      return std::nullopt;
    }
    // The data of IHDR begins with the width and the height, four bytes each.
    if (type == "IHDR") size = {big_endian(bytes, at + 8), big_endian(bytes, at + 12)};
    if (type == "IDAT") has_data = has_data || length > 0;
    if (type == "IEND") {
      // These failures do not stop the function: the size is still returned, so the caller can
      // compare it as well, but the test is already marked as failed.
      if (at + 12 != bytes.size()) ADD_FAILURE() << "bytes after IEND";
      if (!has_data) ADD_FAILURE() << "no picture data";
      return size;
    }
    // After the 8-byte signature and a 13-byte IHDR, the second chunk starts at 33.
    at += 12 + length;
  }
  ADD_FAILURE() << "the file ends without IEND (" << bytes.size() << " bytes)";
  return std::nullopt;
}

// A stored conversation in the form the app migrates from on start: one question, one reply
// with a table.
constexpr const char* kSeedConversation = R"(
  const date = new Date().toLocaleString();
  const session = {
    id: 'picture-export', topic: '图片导出', memoryPrompt: '', lastUpdate: Date.now(), lastSummarizeIndex: 0,
    stat: {tokenCount: 0, wordCount: 0, charCount: 0},
    mask: {id: 'agent-picture', avatar: 'gpt-bot', name: '助理', context: [], lang: 'cn', builtin: false,
           createdAt: Date.now(), syncGlobalConfig: true},
    messages: [
      {id: 'q1', date, role: 'user', content: 'Draw me a table of squares'},
      {id: 'a1', date, role: 'assistant', content: '| n | square |\n|---|---|\n| 2 | 4 |\n| 3 | 9 |'},
    ],
  };
  localStorage.setItem('chat-store', JSON.stringify({state: {sessions: [session], currentSessionIndex: 0}, version: 3.1}));
  location.reload();
  return true;)";

TEST(picture_export_in_the_window, writes_the_card_as_a_png_through_the_save_dialog) {
  Session s(test_name());
  s.launch();
  // The script ends by reloading the page, so the next step waits for the navigation link and the
  // host's global before clicking.
  s.eval(kSeedConversation);
  s.wait_for("return !!document.querySelector('nav[data-testid=navigation] a[href=\"/chat\"]') && !!window.__QUORVEL__", 60s);
  s.click("nav[data-testid=navigation] a[href='/chat']");
  s.wait_for_path("/chat");
  // Seeing the question's text shows that the stored conversation was taken over, not just that
  // the chat page opened.
  s.wait_for("return [...document.querySelectorAll('[data-testid=\"chat-message\"]')].some(m => m.innerText.includes('squares'))",
             60s);

  s.click("button[aria-label='导出聊天记录']");
  s.wait_for("return !!document.querySelector('[data-testid=\"exporter\"] [role=tab]')");
  s.click("[data-testid='exporter'] [role='tab']", 1);
  // The card is measured only once its table is rendered and the loading marker is gone, since its
  // height can still change before that.
  const json card = s.wait_for(R"(
    const card = document.querySelector('[data-testid="export-card"]');
    if (!card || !card.querySelector('table') || card.querySelector('[data-testid="markdown-loading"]')) return null;
    return {width: card.offsetWidth, height: card.offsetHeight, ratio: window.devicePixelRatio};)",
                               60s);

  // The spaces and the non-ASCII letter make the name itself part of the test: it must survive the
  // dialog and the write.
  const fs::path target = s.profile() / "Bild des Gesprächs.png";
  s.click("[data-testid='export-picture-download']");
  s.answer_save_dialog(target);
  // The page's success message comes first, so the file is not looked for while the export is
  // still running.
  s.wait_for("return document.body.innerText.includes('内容已下载到您的目录。')", 60s);
  ASSERT_TRUE(fs::exists(target)) << s.host_log();

  const std::string bytes = read_text(target);
  const std::optional<PngSize> size = check_png(bytes);
  ASSERT_TRUE(size.has_value());
  // The card is measured in CSS pixels and the PNG in device pixels: 400 wide at a ratio of 1.5
  // should give 600. One pixel of tolerance absorbs rounding.
  const double ratio = card["ratio"].get<double>();
  EXPECT_LE(std::abs(size->width - card["width"].get<double>() * ratio), 1.0) << card.dump();
  EXPECT_LE(std::abs(size->height - card["height"].get<double>() * ratio), 1.0) << card.dump();
  EXPECT_GT(size->height, 100u) << "the card holds its header and both messages";
}

}  // namespace
}  // namespace quorvel::e2e
