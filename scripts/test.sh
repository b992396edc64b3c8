#!/usr/bin/env bash
# Sets up, builds and runs every test suite; exits non-zero when any suite fails.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh || exit 1
bash scripts/check-tools.sh || exit 1
bash scripts/build.sh || exit 1

# One line a suite: "name|command". A suite is skipped while its project does not exist yet.
SUITES=(
  "C++ units, contracts and host window|ctest --test-dir build --output-on-failure --timeout 600"
  "front-end units|[ ! -f web/package.json ] || npm --prefix web run --silent test"
  "end to end|[ ! -f web/package.json ] || npm --prefix web run --silent e2e"
  "desktop package (installs and removes it)|bash scripts/test-package.sh"
)

passed=0 failed=0 failures=() times=()
for suite in "${SUITES[@]}"; do
  name=${suite%%|*} command=${suite#*|}
  echo "=== $name"
  started=$SECONDS
  if bash -c "$command"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1)) failures+=("$name")
  fi
  times+=("$((SECONDS - started)) s  $name")
done
# Each suite's time, so that a growing one is seen long before CI's limit.
printf 'time: %s\n' "${times[@]}"
for name in "${failures[@]}"; do echo "FAILED: $name"; done
echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
