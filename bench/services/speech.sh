#!/usr/bin/env bash
# Benchmarks the speech gateway of a fresh copy of the local services: first MP3 byte of a
# 300-character segment, recognition real-time factor, memory with 20 connections open.
# Usage: bash bench/services/speech.sh [build-dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build}
runs=${2:-5}
services_exe=$build/services/quorvel-services
bench_exe=$build/bench/services/quorvel-bench-speech
for exe in "$services_exe" "$bench_exe"; do
  [ -x "$exe" ] || { echo "bench: $exe is missing; build it first (cmake --build $build)" >&2; exit 1; }
done

data=$(mktemp -d)
log=$data/services.log
QUORVEL_DATA_DIR=$data QUORVEL_CHAT_PORT=0 QUORVEL_OBJECT_STORE_PORT=0 QUORVEL_UI_PORT=0 QUORVEL_SPEECH_PORT=0 \
  "$services_exe" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$data"' EXIT
for _ in $(seq 100); do grep -q '^listening speech ' "$log" && break; sleep 0.1; done
chat=$(awk '/^listening chat /{print $3}' "$log")
speech=$(awk '/^listening speech /{print $3}' "$log")
[ -n "$speech" ] || { cat "$log"; exit 1; }
port=${speech##*:}; port=${port%%/*}
echo "== speech gateway at $speech, $(nproc) cores, load: $(cut -d' ' -f1-3 /proc/loadavg)"
"$bench_exe" "$chat" "$port" "$pid" "$runs"
