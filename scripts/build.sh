#!/usr/bin/env bash
# Builds everything: the front end's static export into out/, then the C++ programs,
# tests and benchmarks into build/ (the host embeds whatever out/ holds).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -f web/package.json ]; then
  echo "build: front end export -> out/"
  (cd web && npm run --silent build)
  rm -rf out && cp -r web/out out
fi
mkdir -p out

echo "build: C++ programs -> build/"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${QUORVEL_BUILD_TYPE:-Release}" ${QUORVEL_CMAKE_ARGS:-} >/dev/null
cmake --build build
