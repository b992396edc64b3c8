#!/usr/bin/env bash
# Builds everything: the front end's static export into out/, then the C++ programs,
# tests and benchmarks into build/ (the host embeds whatever out/ holds). Only what changed
# is rebuilt: the export when a file of web/ (or the npm lock) changed since the last export,
# the C++ programs by ninja (a changed export re-embeds only the table).
set -euo pipefail
cd "$(dirname "$0")/.."

# A fingerprint of the export's inputs: every file of web/ but installed packages and outputs.
web_fingerprint() {
  find web \( -path web/node_modules -o -path web/.next -o -path web/out -o -path web/public/emoji/64 \) -prune \
    -o -type f ! -name '*.tsbuildinfo' ! -name next-env.d.ts -print0 | LC_ALL=C sort -z | xargs -0 sha1sum | sha1sum | cut -d' ' -f1
}

if [ -f web/package.json ]; then
  mkdir -p build
  stamp=build/web-export.fingerprint
  fingerprint=$(web_fingerprint)
  if [ -d out ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$fingerprint" ]; then
    echo "build: front end export is up to date"
  else
    echo "build: front end export -> out/"
    (cd web && npm run --silent build)
    rm -rf out && cp -r web/out out
    echo "$fingerprint" > "$stamp"
  fi
fi
mkdir -p out

echo "build: C++ programs -> build/"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${QUORVEL_BUILD_TYPE:-Release}" ${QUORVEL_CMAKE_ARGS:-} >/dev/null
cmake --build build
