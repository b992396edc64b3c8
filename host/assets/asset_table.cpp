/*
 * Builds and queries a perfect-hash index over compressed files. build_perfect_hash() searches a
 * seed for each non-empty bucket so that every key owns one slot, and find() repeats the same
 * arithmetic to reach that slot in one probe. decompress() inflates a found record, and
 * release_resident_pages() can afterwards give back the memory that reading brought in. A change
 * to the hash, bucket or slot arithmetic makes tables generated before it unusable, so they must
 * be regenerated with it.
 */
#include "asset_table.hpp"

#include <brotli/decode.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <numeric>
#include <sstream>
#include <stdexcept>

namespace quorvel::assets {

std::uint64_t hash_key(std::uint32_t seed, std::string_view key) {
  // FNV-1a over the seed and the key, then a final mix so nearby seeds give unrelated slots.
  std::uint64_t h = 0xcbf29ce484222325ULL ^ (static_cast<std::uint64_t>(seed) * 0x9e3779b97f4a7c15ULL);
  for (unsigned char c : key) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// Aims at about four keys per bucket, rounded up: 5 keys give 2 buckets. The minimum of 1 keeps
// the modulo in bucket_of() from dividing by zero.
std::size_t bucket_count_for(std::size_t key_count) { return std::max<std::size_t>(1, (key_count + 3) / 4); }

std::size_t bucket_of(std::string_view key, std::size_t bucket_count) {
  return hash_key(0, key) % bucket_count;
}

// The added 1 keeps seed 0 apart from the hash that bucket_of() uses, so keys sharing a bucket are
// spread by a different hash.
std::size_t slot_of(std::uint32_t seed, std::string_view key, std::size_t slot_count) {
  return hash_key(seed + 1, key) % slot_count;
}

std::string_view AssetTable::key_of(const AssetRecord& record) const {
  return keys.substr(record.key_offset, record.key_size);
}

std::span<const unsigned char> AssetTable::compressed(const AssetRecord& record) const {
  return data.subspan(record.data_offset, record.data_size);
}

const AssetRecord* AssetTable::find(std::string_view key) const {
  if (records.empty() || seeds.empty()) return nullptr;
  const std::uint32_t seed = seeds[bucket_of(key, seeds.size())];
  const AssetRecord& record = records[slot_of(seed, key, records.size())];
  // An absent key also lands on some slot, so this comparison is what turns it away.
  return key_of(record) == key ? &record : nullptr;
}

Decompressed decompress(const AssetTable& table, const AssetRecord& record) {
  const auto input = table.compressed(record);
  // raw_size caps the output: a stream that expands further fails in the decoder, and a shorter
  // one fails the size comparison below.
  std::string out(record.raw_size, '\0');
  std::size_t out_size = out.size();
  const auto status = BrotliDecoderDecompress(input.size(), input.data(), &out_size,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || out_size != record.raw_size) {
    return {std::nullopt, "damaged asset " + std::string(table.key_of(record))};
  }
  return {std::move(out), {}};
}

namespace {

// True when [begin, end) lies in one read-only mapping of a file: there, dropping pages loses
// nothing. (On heap or writable memory it would zero or undo them.)
bool in_read_only_file_mapping(std::uintptr_t begin, std::uintptr_t end) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms, offset, device;
    unsigned long inode = 0;
    fields >> range >> perms >> offset >> device >> inode;
    const auto dash = range.find('-');
    if (dash == std::string::npos) continue;
    const auto from = static_cast<std::uintptr_t>(std::stoull(range.substr(0, dash), nullptr, 16));
    const auto to = static_cast<std::uintptr_t>(std::stoull(range.substr(dash + 1), nullptr, 16));
    if (begin < from || begin >= to) continue;
    // Permissions read like "r--p": index 1 is the write bit, index 3 marks a private mapping, and
    // a non-zero inode means a file lies behind it. A range that runs past this mapping is
    // refused.
    return end <= to && perms.size() == 4 && perms[1] == '-' && perms[3] == 'p' && inode != 0;
  }
  return false;
}

}  // namespace

void release_resident_pages(const AssetTable& table) {
  if (table.data.empty()) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(table.data.data());
  // The start rounds up and the end rounds down, so neighbours sharing an edge page are untouched.
  // With 4096-byte pages, 10000 bytes at address 5000 give 8192 to 12288.
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + table.data.size()) / page * page;
  if (last <= first) return;
  // Tables live as long as the program; the embedded one never moves, so asking once will do.
  static std::mutex lock;
  static std::map<std::uintptr_t, bool> safe;
  {
    std::lock_guard<std::mutex> guard(lock);
    auto [it, inserted] = safe.try_emplace(first, false);
    if (inserted) it->second = in_read_only_file_mapping(first, last);
    if (!it->second) return;
  }
  madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

PerfectHash build_perfect_hash(const std::vector<std::string>& keys) {
  PerfectHash result;
  if (keys.empty()) return result;
  std::vector<std::string_view> sorted(keys.begin(), keys.end());
  std::sort(sorted.begin(), sorted.end());
  // Equal keys hash to the same slot under every seed, so the search below would never end for
  // them.
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    throw std::invalid_argument("perfect hash: duplicate keys");
  }
  const std::size_t n = keys.size();
  const std::size_t bucket_count = bucket_count_for(n);
  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) buckets[bucket_of(keys[i], bucket_count)].push_back(i);

  // Place the fullest buckets first, while most slots are still free.
  std::vector<std::size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), 0);
  // A stable sort keeps equally full buckets in index order, so the same key list gives the same
  // layout.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  result.seeds.assign(bucket_count, 0);
  result.slot_of_key.assign(n, 0);
  std::vector<bool> taken(n, false);
  std::vector<std::size_t> slots;
  for (std::size_t b : order) {
    // Buckets are in falling size, so the first empty one ends the work; empty buckets keep seed
    // 0.
    if (buckets[b].empty()) break;
    for (std::uint32_t seed = 0;; ++seed) {
      slots.clear();
      bool fits = true;
      for (std::size_t k : buckets[b]) {
        const std::size_t s = slot_of(seed, keys[k], n);
        // A slot is refused if an earlier bucket owns it or another key of this bucket has just
        // claimed it.
        if (taken[s] || std::find(slots.begin(), slots.end(), s) != slots.end()) {
          fits = false;
          break;
        }
        slots.push_back(s);
      }
      // Nothing is marked taken until the whole bucket fits, so a failed seed leaves nothing to
      // undo.
      if (!fits) continue;
      result.seeds[b] = seed;
      for (std::size_t j = 0; j < slots.size(); ++j) {
        taken[slots[j]] = true;
        result.slot_of_key[buckets[b][j]] = static_cast<std::uint32_t>(slots[j]);
      }
      break;
    }
  }
  return result;
}

}  // namespace quorvel::assets
