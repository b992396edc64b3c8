#!/usr/bin/env bash
# Builds the services' fuzz harnesses with clang (sanitizers on, in build-fuzz/) and runs each
# for a fixed time over its seed corpus in services/fuzz/corpus/<harness>/. New inputs found go
# to build-fuzz/fuzz-work/, crashes to build-fuzz/fuzz-crashes/ (a crash fails the run).
#
#   bash services/fuzz/run.sh                  every harness, QUORVEL_FUZZ_SECONDS (15) each
#   QUORVEL_FUZZ_SECONDS=300 bash services/fuzz/run.sh segmenter json_body
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${QUORVEL_FUZZ_SECONDS:-15}
build=${QUORVEL_FUZZ_BUILD_DIR:-build-fuzz}
all=(json_body speech_protocol sse_reader inpaint_picture painting_picture document_xml plain_text segmenter
     object_path signatures document_docx document_pdf document_doc)
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=("${all[@]}")

echo "fuzz: building ${#harnesses[@]} harnesses with clang -> $build/"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_FUZZ=ON \
  -DQUORVEL_BUILD_HOST=OFF -DQUORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "${harnesses[@]/#/fuzz_}"

# Leaks of the sanitizers' own bookkeeping in system libraries are not ours to fix; a crash,
# a hang (-timeout) and a blow-up of memory (-rss_limit_mb, -malloc_limit_mb) are.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/fuzz-crashes"
failed=()
for harness in "${harnesses[@]}"; do
  corpus=services/fuzz/corpus/$harness
  work=$build/fuzz-work/$harness
  mkdir -p "$work" "$corpus"
  log=$build/fuzz-work/$harness.log
  if "$build/services/fuzz/fuzz_$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -malloc_limit_mb=1024 -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/fuzz-crashes/$harness-" \
      "$work" "$corpus" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz: $harness: $runs runs in ${seconds}s, no crash"
  else
    echo "fuzz: $harness FAILED (log $log):"
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -5 || tail -20 "$log"
    failed+=("$harness")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzz: failed: ${failed[*]}"; exit 1; }
