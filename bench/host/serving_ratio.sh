#!/usr/bin/env bash
# Runs the serving benchmark and prints the decompression-to-memcpy throughput ratio.
#   bash bench/host/serving_ratio.sh [build dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
json=$("$build/bench/host/host_serving_bench" --benchmark_format=json --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null)
python3 - "$json" <<'PY'
import json, sys
runs = {b["name"]: b for b in json.loads(sys.argv[1])["benchmarks"]}
serve = runs["serve_every_file_median"]
copy = runs["memcpy_every_file_median"]
lookup = runs["lookup_only_median"]
files = int(serve.get("files", 0))
print(f"files: {files}")
# Rates come from CPU time, which a busy shared machine disturbs less than wall time.
print(f"serve (rule + lookup + brotli): {serve['bytes_per_second'] / 2**20:9.1f} MiB/s, "
      f"{serve['cpu_time']:.2f} ms CPU ({serve['real_time']:.2f} ms wall) for the export")
print(f"memcpy of the same bytes:       {copy['bytes_per_second'] / 2**20:9.1f} MiB/s, "
      f"{copy['cpu_time']:.3f} ms CPU ({copy['real_time']:.3f} ms wall)")
print(f"ratio memcpy / serve:           {copy['bytes_per_second'] / serve['bytes_per_second']:9.1f}x")
print(f"lookup alone: {lookup['items_per_second'] / 1e6:.1f} M lookups/s")
PY
