// Serving throughput of the embedded export: for every file, the request path goes through
// the serving rule and the perfect-hash lookup and is brotli-decompressed, as the asset
// scheme does. The baseline copies the same decompressed bytes with memcpy; the ratio of
// the two rates is the cost of carrying the front end compressed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "asset_table.hpp"
#include "serving/serve_rule.hpp"

namespace {

using quorvel::assets::AssetTable;
namespace embedded = quorvel::assets::embedded;

std::size_t total_raw_bytes(const AssetTable& table) {
  std::size_t total = 0;
  for (const auto& record : table.records) total += record.raw_size;
  return total;
}

void serve_every_file(benchmark::State& state) {
  const AssetTable& table = embedded::table();
  std::vector<std::string> paths;
  for (const auto& record : table.records) paths.emplace_back(table.key_of(record));
  auto has = [&](std::string_view key) { return table.contains(key); };
  for (auto _ : state) {
    for (const std::string& path : paths) {
      const auto key = quorvel::serving::resolve_key(path, has);
      const auto decoded = quorvel::assets::decompress(table, *table.find(*key));
      benchmark::DoNotOptimize(decoded.bytes->data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total_raw_bytes(table)));
  state.counters["files"] = static_cast<double>(paths.size());
}

void memcpy_every_file(benchmark::State& state) {
  const AssetTable& table = embedded::table();
  std::vector<std::string> files;
  for (const auto& record : table.records) files.push_back(*quorvel::assets::decompress(table, record).bytes);
  std::string target;
  for (auto _ : state) {
    for (const std::string& file : files) {
      // A fresh buffer per file, as a served answer needs one.
      target.resize(file.size());
      std::memcpy(target.data(), file.data(), file.size());
      benchmark::DoNotOptimize(target.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total_raw_bytes(table)));
}

void lookup_only(benchmark::State& state) {
  const AssetTable& table = embedded::table();
  std::vector<std::string> paths;
  for (const auto& record : table.records) paths.emplace_back(table.key_of(record));
  for (auto _ : state) {
    for (const std::string& path : paths) benchmark::DoNotOptimize(table.find(path));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * paths.size()));
}

BENCHMARK(serve_every_file)->Unit(benchmark::kMillisecond);
BENCHMARK(memcpy_every_file)->Unit(benchmark::kMillisecond);
BENCHMARK(lookup_only)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
