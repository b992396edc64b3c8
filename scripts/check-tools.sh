#!/usr/bin/env bash
# Checks, before any suite starts, that every outside command and data file the build and the
# suites call is on this machine, and names the Debian package to add to scripts/apt-packages.txt
# when one is missing. A missing tool then stops the run in a second instead of failing a suite
# half an hour later. One line a need: "command-or-absolute-path package" (a path may hold a *).
set -uo pipefail

NEEDS=(
  # build
  "cmake cmake"
  "ninja ninja-build"
  "g++ g++"
  "pkg-config pkg-config"
  "git git"
  "node nodejs"
  "npm npm"
  # the product's own helpers: .doc text, speech synthesis and recognition, Chinese glyphs
  "antiword antiword"
  "catdoc catdoc"
  "espeak-ng espeak-ng"
  "/usr/share/pocketsphinx/model/en-us/en-us pocketsphinx-en-us"
  "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc fonts-noto-cjk"
  # host window and end-to-end suites
  "Xvfb xvfb"
  "xvfb-run xvfb"
  "xauth xauth"
  "xdotool xdotool"
  "openbox openbox"
  "chromium chromium"
  "minisign minisign"
  "gs ghostscript"
  "curl curl"
  # the desktop package suite
  "cpack cmake"
  "dpkg-deb dpkg"
  "desktop-file-validate desktop-file-utils"
  "appstreamcli appstream"
  # fuzzing of the services
  "clang++ clang"
  "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a libclang-rt-14-dev"
)

# What every new machine of ours brings before set-up runs; everything else must be listed.
MACHINE_BRINGS=" nodejs npm git dpkg "
listed=" $(sed -e 's/#.*//' "$(dirname "$0")/apt-packages.txt" | awk 'NF { printf "%s ", $1 }') "

missing=0
for need in "${NEEDS[@]}"; do
  what=${need%% *} package=${need#* }
  # Present here by hand is not enough: a new machine installs only what the list names.
  if [[ $listed != *" $package "* && $MACHINE_BRINGS != *" $package "* ]]; then
    echo "not listed: $what comes from $package, which scripts/apt-packages.txt does not name" >&2
    missing=$((missing + 1))
    continue
  fi
  case "$what" in
    /*) compgen -G "$what" >/dev/null && continue ;;
    *) command -v "$what" >/dev/null 2>&1 && continue ;;
  esac
  echo "missing: $what (Debian package $package is listed but not installed: run scripts/setup.sh)" >&2
  missing=$((missing + 1))
done
[ "$missing" -eq 0 ] || { echo "check-tools: $missing missing or not listed; no suite was started" >&2; exit 1; }
echo "check-tools: every command and data file the suites call is here"
