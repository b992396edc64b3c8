#!/usr/bin/env bash
# Host cold start to first paint under Xvfb, and resident memory once the page has loaded.
#   bash bench/host/startup.sh [host executable] [runs] [build dir]
#   (defaults: build/host/quorvel, 5 runs, build)
# Each run starts with a fresh home, so the webview has empty caches: a cold start.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/../.."
host=${1:-build/host/quorvel}
runs=${2:-5}
build=${3:-build}
xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" \
  "$build/bench/host/host_startup_probe" "$host" "$runs"
