#!/usr/bin/env bash
# Sets up, builds and runs the product: the local services in the background and the
# desktop window in front (under Xvfb when there is no display). Closing the window stops both.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh

build/services/quorvel-services &
services=$!
trap 'kill "$services" 2>/dev/null; wait "$services" 2>/dev/null' EXIT

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  build/host/quorvel
else
  echo "run: no display, starting the window under Xvfb"
  xvfb-run -a -s "-screen 0 1600x1000x24" build/host/quorvel
fi
