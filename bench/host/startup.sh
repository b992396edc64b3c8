#!/usr/bin/env bash
# Host cold start to first paint under Xvfb, and resident memory once the page has loaded,
# side by side with the floor: a bare WebKitGTK window showing one page from a custom scheme
# (build/bench/host/quorvel_floor), measured in the same run, alternating.
#   bash bench/host/startup.sh [host executable] [runs] [build dir]
#   (defaults: build/host/quorvel, 5 runs, build)
# Each run starts with a fresh home, so the webview has empty caches: a cold start.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/../.."
host=${1:-build/host/quorvel}
runs=${2:-5}
build=${3:-build}
xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" bash -c '
  for ((run = 1; run <= $3; run++)); do
    "$1/bench/host/host_startup_probe" "$1/bench/host/quorvel_floor" 1 | sed "s/^run 1/floor run $run/"
    "$1/bench/host/host_startup_probe" "$2" 1 | sed "s/^run 1/host  run $run/"
  done' probe "$build" "$host" "$runs"
