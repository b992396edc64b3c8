#!/usr/bin/env bash
# Installs whatever is missing on a fresh Debian machine (run as root): the Debian packages
# listed in scripts/apt-packages.txt and the npm packages of every project in NPM_PROJECTS.
set -euo pipefail
cd "$(dirname "$0")/.."

NPM_PROJECTS=(web)

mapfile -t wanted < <(sed -e 's/#.*//' scripts/apt-packages.txt | awk 'NF { print $1 }')
missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

for project in "${NPM_PROJECTS[@]}"; do
  [ -f "$project/package-lock.json" ] || continue
  # npm ci only when the lock file is newer than the last install.
  if [ ! -f "$project/node_modules/.package-lock.json" ] ||
     [ "$project/package-lock.json" -nt "$project/node_modules/.package-lock.json" ]; then
    echo "setup: npm ci in $project"
    (cd "$project" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
