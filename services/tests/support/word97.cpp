#include "support/word97.hpp"

#include <cstdint>
#include <fstream>
#include <vector>

namespace quorvel::services::testing {

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::size_t kSector = 512;
// Streams below this size would live in the mini stream; padding them past it keeps the
// container to plain sectors.
constexpr std::size_t kMiniStreamCutoff = 4096;
// Where the text starts in the WordDocument stream, after the file information block.
constexpr std::uint32_t kTextOffset = 0x400;

void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

std::u16string utf16(const std::string& utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t code = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += 1 + extra;
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

void pad_to_sectors(Bytes& b) {
  if (b.size() < kMiniStreamCutoff) b.resize(kMiniStreamCutoff);
  b.resize((b.size() + kSector - 1) / kSector * kSector);
}

Bytes directory_entry(const std::u16string& name, std::uint8_t type, std::uint32_t child, std::uint32_t left,
                      std::uint32_t start, std::uint32_t size) {
  Bytes e(128);
  for (std::size_t i = 0; i < name.size(); ++i) put16(e, 2 * i, name[i]);
  put16(e, 0x40, name.empty() ? 0 : static_cast<std::uint16_t>(2 * (name.size() + 1)));
  e[0x42] = type;
  e[0x43] = 1;  // black
  put32(e, 0x44, left);
  put32(e, 0x48, kNoStream);
  put32(e, 0x4C, child);
  put32(e, 0x74, start);
  put32(e, 0x78, size);
  return e;
}

}  // namespace

std::filesystem::path write_word97(const std::filesystem::path& path, const std::string& paragraphs_utf8) {
  // Word ends every paragraph, the last one included, with a carriage return.
  std::u16string text = utf16(paragraphs_utf8);
  for (auto& c : text)
    if (c == u'\n') c = u'\r';
  if (text.empty() || text.back() != u'\r') text.push_back(u'\r');
  const auto characters = static_cast<std::uint32_t>(text.size());

  // WordDocument: the file information block of Word 97 (nFib 193), then the UTF-16 text.
  Bytes word(kTextOffset + 2 * text.size());
  put16(word, 0x00, 0xA5EC);  // wIdent
  put16(word, 0x02, 0x00C1);  // nFib
  put16(word, 0x06, 0x0409);  // lid
  put16(word, 0x0A, 0x1200);  // fWhichTblStm (the piece table is in "1Table") | fExtChar
  put16(word, 0x0C, 0x00BF);  // nFibBack
  put32(word, 0x18, kTextOffset);                         // fcMin
  put32(word, 0x1C, kTextOffset + 2 * characters);        // fcMac
  put16(word, 0x20, 14);                                  // csw
  put16(word, 0x3E, 22);                                  // cslw
  put32(word, 0x4C, characters);                          // ccpText
  put16(word, 0x98, 93);                                  // cbRgFcLcb
  for (std::size_t i = 0; i < text.size(); ++i) put16(word, kTextOffset + 2 * i, text[i]);

  // 1Table: the piece table (clxt 2), one piece of uncompressed text from kTextOffset.
  Bytes table(1 + 4 + 8 + 8);
  table[0] = 2;
  put32(table, 1, 16);
  put32(table, 5, 0);
  put32(table, 9, characters);
  put32(table, 15, kTextOffset);
  put32(word, 0x1A2, 0);                                    // fcClx
  put32(word, 0x1A6, static_cast<std::uint32_t>(table.size()));  // lcbClx

  pad_to_sectors(word);
  pad_to_sectors(table);
  put32(word, 0x40, static_cast<std::uint32_t>(word.size()));  // cbMac

  // The compound file: header, one FAT sector, one directory sector, then the two streams.
  const auto word_sectors = static_cast<std::uint32_t>(word.size() / kSector);
  const auto table_sectors = static_cast<std::uint32_t>(table.size() / kSector);
  const std::uint32_t word_start = 2;
  const std::uint32_t table_start = word_start + word_sectors;
  Bytes fat(kSector);
  std::vector<std::uint32_t> chain{kFatSector, kEndOfChain};
  for (const auto& [start, count] : {std::pair{word_start, word_sectors}, std::pair{table_start, table_sectors}}) {
    for (std::uint32_t i = 1; i < count; ++i) chain.push_back(start + i);
    chain.push_back(kEndOfChain);
  }
  chain.resize(kSector / 4, kFreeSector);
  for (std::size_t i = 0; i < chain.size(); ++i) put32(fat, 4 * i, chain[i]);

  Bytes directory;
  for (const auto& entry : {directory_entry(u"Root Entry", 5, 1, kNoStream, kEndOfChain, 0),
                            directory_entry(u"WordDocument", 2, kNoStream, 2, word_start,
                                            static_cast<std::uint32_t>(word.size())),
                            directory_entry(u"1Table", 2, kNoStream, kNoStream, table_start,
                                            static_cast<std::uint32_t>(table.size())),
                            directory_entry(u"", 0, kNoStream, kNoStream, 0, 0)})
    directory.insert(directory.end(), entry.begin(), entry.end());

  Bytes header(kSector);
  const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(signature), std::end(signature), header.begin());
  put16(header, 0x18, 0x003E);  // minor version
  put16(header, 0x1A, 0x0003);  // major version: 512-byte sectors
  put16(header, 0x1C, 0xFFFE);  // little-endian
  put16(header, 0x1E, 9);       // sector shift
  put16(header, 0x20, 6);       // mini sector shift
  put32(header, 0x2C, 1);       // FAT sectors
  put32(header, 0x30, 1);       // first directory sector
  put32(header, 0x38, kMiniStreamCutoff);
  put32(header, 0x3C, kEndOfChain);  // no mini FAT
  put32(header, 0x44, kEndOfChain);  // no DIFAT sectors
  put32(header, 0x4C, 0);            // the FAT is sector 0
  for (std::size_t i = 1; i < 109; ++i) put32(header, 0x4C + 4 * i, kFreeSector);

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const Bytes* part : {&header, &fat, &directory, &word, &table})
    out.write(reinterpret_cast<const char*>(part->data()), static_cast<std::streamsize>(part->size()));
  return path;
}

}  // namespace quorvel::services::testing
