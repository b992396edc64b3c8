#!/usr/bin/env bash
# Memory after a short scripted session (catalog, one chat with a streamed reply from the
# local services, settings, knowledge page), side by side in one run with the floor (a bare
# WebKitGTK window, build/bench/host/quorvel_floor) and the shipped host's cold start (first
# paint, memory after load), alternating.
#   bash bench/host/session.sh [runs] [build dir]   (defaults: 3 runs, build)
# Starts the local services on 8170-8172: on a shared machine run it in a network namespace.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/../.."
runs=${1:-3}
build=${2:-build}
xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" bash -c '
  for ((run = 1; run <= $2; run++)); do
    "$1/bench/host/host_startup_probe" "$1/bench/host/quorvel_floor" 1 | sed "s/^run 1/floor run $run/"
    "$1/bench/host/host_startup_probe" "$1/host/quorvel" 1 | sed "s/^run 1/host  run $run/"
    "$1/bench/host/host_session_probe" 1 | sed "s/^session run 1/host  run $run: session/"
  done' probe "$build" "$runs"
uptime
