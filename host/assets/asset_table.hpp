// The front end carried inside the executable: every exported file brotli-compressed,
// found by its path through a perfect-hash index built at build time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::assets {

// One file of the export. Offsets point into AssetTable::keys and AssetTable::data.
struct AssetRecord {
  std::uint32_t key_offset;
  std::uint32_t key_size;
  std::uint64_t data_offset;
  std::uint32_t data_size;  // compressed
  std::uint32_t raw_size;   // decompressed
};

// A read-only view over a generated table. Lookup is constant time: one hash picks a
// bucket, its seed picks the slot, one key comparison confirms.
struct AssetTable {
  std::span<const AssetRecord> records;  // in slot order
  std::span<const std::uint32_t> seeds;  // one per bucket
  std::string_view keys;
  std::span<const unsigned char> data;

  std::size_t size() const { return records.size(); }
  std::string_view key_of(const AssetRecord& record) const;
  std::span<const unsigned char> compressed(const AssetRecord& record) const;

  // The record whose key is exactly `key`, or nullptr.
  const AssetRecord* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
};

// The decompressed bytes of a record, or an error text when the stream is damaged.
struct Decompressed {
  std::optional<std::string> bytes;
  std::string error;
};
Decompressed decompress(const AssetTable& table, const AssetRecord& record);

// Unmaps from this process the pages of the compressed data that reading has brought in.
// The data is read-only and file-backed: the kernel keeps it cached, and a later read maps
// it again. Whole pages inside the data only; nothing else is touched.
void release_resident_pages(const AssetTable& table);

// The hash shared by the generator and the lookup.
std::uint64_t hash_key(std::uint32_t seed, std::string_view key);

// Index layout for a set of distinct keys: slot_of_key[i] is key i's slot, seeds has one
// entry per bucket. Empty when the keys are empty.
struct PerfectHash {
  std::vector<std::uint32_t> seeds;
  std::vector<std::uint32_t> slot_of_key;
};
PerfectHash build_perfect_hash(const std::vector<std::string>& keys);

// Bucket and slot arithmetic, shared so the generator and lookup cannot disagree.
std::size_t bucket_count_for(std::size_t key_count);
std::size_t bucket_of(std::string_view key, std::size_t bucket_count);
std::size_t slot_of(std::uint32_t seed, std::string_view key, std::size_t slot_count);

}  // namespace quorvel::assets

// Defined by the generated source of each embedded front end.
namespace quorvel::assets::embedded {
const AssetTable& table();
}
