/*
 * Checks the hash index, the generated table and the release of memory pages. The index tests use
 * made-up keys, while the table tests compare the embedded fixture with the folder it was
 * generated from. The page tests count resident pages through /proc/self/pagemap, once for a file
 * mapping that must be dropped and once for heap memory that must stay.
 */
#include "asset_table.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace quorvel::assets {
namespace {

namespace fs = std::filesystem;

TEST(perfect_hash_test, every_key_gets_its_own_slot) {
  // These sizes give 1, 1, 2, 160 and 1250 buckets, from a single key to a crowded index.
  for (std::size_t n : {1u, 2u, 7u, 640u, 5000u}) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < n; ++i) keys.push_back("/agent/detail/" + std::to_string(i) + ".html");
    const PerfectHash index = build_perfect_hash(keys);
    ASSERT_EQ(index.seeds.size(), bucket_count_for(n));
    std::vector<bool> used(n, false);
    for (std::size_t i = 0; i < n; ++i) {
      const auto slot = index.slot_of_key[i];
      ASSERT_LT(slot, n);
      // With n keys and n slots, no slot used twice also means that none is left empty.
      EXPECT_FALSE(used[slot]) << "two keys share slot " << slot << " for n=" << n;
      used[slot] = true;
      // The lookup arithmetic lands on the slot the builder chose.
      EXPECT_EQ(slot_of(index.seeds[bucket_of(keys[i], index.seeds.size())], keys[i], n), slot);
    }
  }
}

TEST(perfect_hash_test, refuses_duplicate_keys) {
  EXPECT_THROW(build_perfect_hash({"/a", "/b", "/a"}), std::invalid_argument);
}

TEST(perfect_hash_test, empty_key_set_gives_empty_index) {
  const PerfectHash index = build_perfect_hash({});
  EXPECT_TRUE(index.seeds.empty());
  AssetTable empty{};
  // Both spans are empty here, so find() must return before it takes a remainder by zero.
  EXPECT_EQ(empty.find("/index.html"), nullptr);
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fixture front end went through the real generator at build time.
TEST(generated_table_test, holds_every_file_of_the_export_byte_for_byte) {
  const AssetTable& table = embedded::table();
  const fs::path root = QUORVEL_FIXTURE_UI_DIR;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // Keys are rooted at the export folder and use forward slashes, as in "/chat/new-chat.txt".
    std::string key = "/";
    key += fs::relative(entry.path(), root).generic_string();
    const AssetRecord* record = table.find(key);
    ASSERT_NE(record, nullptr) << key;
    EXPECT_EQ(table.key_of(*record), key);
    const Decompressed d = decompress(table, *record);
    ASSERT_TRUE(d.bytes) << d.error;
    EXPECT_EQ(*d.bytes, read(entry.path())) << key;
  }
  // The loop proves that each file is in the table; equal counts rule out extra records with no
  // file behind them.
  EXPECT_EQ(table.size(), files);
  EXPECT_GT(files, 3u);
}

TEST(generated_table_test, misses_keys_that_are_not_in_the_export) {
  const AssetTable& table = embedded::table();
  // Near misses of real paths. Lookup is exact: it adds no leading slash or index page, strips no
  // trailing slash and does not fold case.
  for (const char* key : {"", "/", "index.html", "/index.htm", "/index.html/", "/INDEX.HTML", "/chat"}) {
    EXPECT_EQ(table.find(key), nullptr) << key;
  }
}

TEST(generated_table_test, damaged_stream_is_an_error_not_a_crash) {
  const AssetTable& table = embedded::table();
  const AssetRecord* record = table.find("/chat/new-chat.txt");
  ASSERT_NE(record, nullptr);
  // The copied bytes stay intact, and the record's offsets still fit because they count from the
  // start of the data. The failures come from the altered records.
  std::vector<unsigned char> damaged(table.data.begin(), table.data.end());
  AssetRecord truncated = *record;
  truncated.data_size = record->data_size / 2;
  AssetTable copy = table;
  copy.data = damaged;
  EXPECT_FALSE(decompress(copy, truncated).bytes);
  AssetRecord wrong_size = *record;
  // The whole stream decodes here, so it is the size comparison in decompress() that must reject
  // it.
  wrong_size.raw_size = record->raw_size + 5;
  EXPECT_FALSE(decompress(copy, wrong_size).bytes);
}

// How many of the pages in [data, data + size) are mapped into this process now.
std::size_t resident_pages(const unsigned char* data, std::size_t size) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const int map = open("/proc/self/pagemap", O_RDONLY);
  // SIZE_MAX cannot be mistaken for a real page count, so the check for 0 pages fails if the map
  // cannot be opened.
  if (map < 0) return SIZE_MAX;
  std::size_t present = 0;
  const auto begin = reinterpret_cast<std::uintptr_t>(data) / page;
  // Rounded up so that a partly covered last page counts too.
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size + page - 1) / page;
  for (auto p = begin; p < end; ++p) {
    std::uint64_t entry = 0;
    // The file holds one 64-bit entry per virtual page, found by page number; bit 63 says the page
    // is present in memory.
    if (pread(map, &entry, sizeof entry, static_cast<off_t>(p * sizeof entry)) == sizeof entry && (entry >> 63) != 0) {
      ++present;
    }
  }
  close(map);
  return present;
}

TEST(release_resident_pages_test, unmaps_a_file_backed_table_and_loses_nothing) {
  // Incompressible bytes in a file, mapped read-only, as the executable maps its table.
  std::vector<unsigned char> bytes(256 * 1024);
  // The fixed seed gives the same bytes on every run.
  std::mt19937 random(7);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  const fs::path file = fs::temp_directory_path() / ("quorvel-release-" + std::to_string(getpid()));
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const int fd = open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  void* mapped = mmap(nullptr, bytes.size(), PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping keeps the file's contents alive after the descriptor is closed and the name
  // removed, so no file stays behind even if a later assertion fails.
  close(fd);
  fs::remove(file);
  ASSERT_NE(mapped, MAP_FAILED);
  const auto* data = static_cast<const unsigned char*>(mapped);
  AssetTable table{};
  table.data = {data, bytes.size()};

  ASSERT_EQ(std::memcmp(data, bytes.data(), bytes.size()), 0);  // every page read in
  ASSERT_GT(resident_pages(data, bytes.size()), 0u);
  release_resident_pages(table);
  // mmap returns a page-aligned address, and 256 KiB is 64 whole pages of 4 KiB, so no edge page
  // is left resident by the rounding.
  EXPECT_EQ(resident_pages(data, bytes.size()), 0u);
  EXPECT_EQ(std::memcmp(data, bytes.data(), bytes.size()), 0);  // read again from the file
  munmap(mapped, bytes.size());
}

TEST(release_resident_pages_test, leaves_a_table_in_writable_memory_as_it_is) {
  // Dropping heap pages would zero them: such a table must keep its bytes and its pages.
  std::vector<unsigned char> heap(256 * 1024, 0x5a);
  AssetTable table{};
  table.data = {heap.data(), heap.size()};
  // Compared with the count afterwards, because the fill has already brought these pages in.
  const std::size_t before = resident_pages(heap.data(), heap.size());
  release_resident_pages(table);
  EXPECT_EQ(resident_pages(heap.data(), heap.size()), before);
  EXPECT_TRUE(std::all_of(heap.begin(), heap.end(), [](unsigned char b) { return b == 0x5a; }));
}

}  // namespace
}  // namespace quorvel::assets
