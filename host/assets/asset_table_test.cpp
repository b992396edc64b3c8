#include "asset_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorvel::assets {
namespace {

namespace fs = std::filesystem;

TEST(perfect_hash_test, every_key_gets_its_own_slot) {
  for (std::size_t n : {1u, 2u, 7u, 640u, 5000u}) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < n; ++i) keys.push_back("/agent/detail/" + std::to_string(i) + ".html");
    const PerfectHash index = build_perfect_hash(keys);
    ASSERT_EQ(index.seeds.size(), bucket_count_for(n));
    std::vector<bool> used(n, false);
    for (std::size_t i = 0; i < n; ++i) {
      const auto slot = index.slot_of_key[i];
      ASSERT_LT(slot, n);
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
    std::string key = "/";
    key += fs::relative(entry.path(), root).generic_string();
    const AssetRecord* record = table.find(key);
    ASSERT_NE(record, nullptr) << key;
    EXPECT_EQ(table.key_of(*record), key);
    const Decompressed d = decompress(table, *record);
    ASSERT_TRUE(d.bytes) << d.error;
    EXPECT_EQ(*d.bytes, read(entry.path())) << key;
  }
  EXPECT_EQ(table.size(), files);
  EXPECT_GT(files, 3u);
}

TEST(generated_table_test, misses_keys_that_are_not_in_the_export) {
  const AssetTable& table = embedded::table();
  for (const char* key : {"", "/", "index.html", "/index.htm", "/index.html/", "/INDEX.HTML", "/chat"}) {
    EXPECT_EQ(table.find(key), nullptr) << key;
  }
}

TEST(generated_table_test, damaged_stream_is_an_error_not_a_crash) {
  const AssetTable& table = embedded::table();
  const AssetRecord* record = table.find("/chat/new-chat.txt");
  ASSERT_NE(record, nullptr);
  std::vector<unsigned char> damaged(table.data.begin(), table.data.end());
  AssetRecord truncated = *record;
  truncated.data_size = record->data_size / 2;
  AssetTable copy = table;
  copy.data = damaged;
  EXPECT_FALSE(decompress(copy, truncated).bytes);
  AssetRecord wrong_size = *record;
  wrong_size.raw_size = record->raw_size + 5;
  EXPECT_FALSE(decompress(copy, wrong_size).bytes);
}

}  // namespace
}  // namespace quorvel::assets
