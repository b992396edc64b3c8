#!/usr/bin/env bash
# Benchmarks the local services from a second process on loopback:
#   1. concurrent streamed replies held open at once (default 200), first-byte and completion latency;
#   2. requests per second on the data path: reading a session's messages and saving messages (wrk).
# Usage: bash bench/services/run.sh [build-dir] [streams]
# Settings: QUORVEL_BENCH_PACE_MS (offline pace, default 25), QUORVEL_BENCH_SECONDS (wrk run, default 10).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build}
streams=${2:-200}
pace=${QUORVEL_BENCH_PACE_MS:-25}
seconds=${QUORVEL_BENCH_SECONDS:-10}
services_exe=$build/services/quorvel-services
bench_exe=$build/bench/services/quorvel-bench-streams
for exe in "$services_exe" "$bench_exe"; do
  [ -x "$exe" ] || { echo "bench: $exe is missing; build it first (cmake --build $build)" >&2; exit 1; }
done
command -v wrk >/dev/null || { echo "bench: wrk is missing (apt-get install wrk)" >&2; exit 1; }

data=$(mktemp -d)
log=$data/services.log
QUORVEL_DATA_DIR=$data QUORVEL_CHAT_PORT=0 QUORVEL_OBJECT_STORE_PORT=0 QUORVEL_UI_PORT=0 \
  QUORVEL_PREDICTION_PORT=0 QUORVEL_INPAINT_PORT=0 QUORVEL_SPEECH_PORT=0 \
  QUORVEL_OFFLINE_PACE_MS=$pace "$services_exe" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$data"' EXIT
for _ in $(seq 100); do grep -q '^listening ui ' "$log" && break; sleep 0.1; done
chat=$(awk '/^listening chat /{print $3}' "$log")
[ -n "$chat" ] || { cat "$log"; exit 1; }
port=${chat##*:}; port=${port%%/*}

echo "== services at $chat (offline pace ${pace} ms per piece), $(nproc) cores"
curl -sf -X POST "$chat/sys/user/register" -H 'Content-Type: application/json' \
  -d '{"username":"bench","password":"bench-password"}' >/dev/null
token=$(curl -sf -X POST "$chat/sys/login" -H 'Content-Type: application/json' \
  -d '{"username":"bench","password":"bench-password"}' | sed -E 's/.*"token":"([^"]+)".*/\1/')
curl -sf -X POST "$chat/api/chat/data/saveChatSession" -H "X-Access-Token: $token" \
  -H 'Content-Type: application/json' -d '{"id":"bench-session","topic":"bench"}' >/dev/null
for i in $(seq 30); do
  curl -sf -X POST "$chat/api/chat/data/saveChatMessage" -H "X-Access-Token: $token" -H 'Content-Type: application/json' \
    -d "{\"id\":\"seed-$i\",\"sessionId\":\"bench-session\",\"role\":\"user\",\"content\":\"seed message $i with some text\"}" >/dev/null
done

echo "== $streams streamed replies held at once: $bench_exe $port $streams"
"$bench_exe" "$port" "$streams"

echo "== data path, read: wrk -t2 -c32 -d${seconds}s GET /api/chat/data/getChatMessages/bench-session (30 messages)"
wrk -t2 -c32 -d"${seconds}s" --latency -H "X-Access-Token: $token" "$chat/api/chat/data/getChatMessages/bench-session" |
  grep -E 'Requests/sec|Latency|50%|99%|requests in|Non-2xx'

echo "== data path, write: wrk -t2 -c32 -d${seconds}s -s bench/services/save_message.lua POST /api/chat/data/saveChatMessage"
QUORVEL_BENCH_TOKEN=$token wrk -t2 -c32 -d"${seconds}s" --latency -s bench/services/save_message.lua \
  "$chat/api/chat/data/saveChatMessage" | grep -E 'Requests/sec|Latency|50%|99%|requests in|Non-2xx'
