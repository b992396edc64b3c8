#!/usr/bin/env bash
# A rehearsal of a new machine, to run (as root) before closing a change to set-up or packaging.
# It makes a clean Debian bookworm root with debootstrap (kept under $QUORVEL_REHEARSAL_DIR and
# reused; `base` only makes it), then either
#   package  installs build/quorvel_*.deb there with apt-get, as a user would, and checks that the
#            installed services dictate the test phrase, index a .doc document and read aloud,
#            and that the installed window starts and finds a font with Chinese glyphs;
#   full     copies the repository's committed files there and runs `bash scripts/test.sh`, which
#            installs everything itself, as CI does on a new machine (about 35 minutes).
# The root gets only what every new machine of ours brings: git, certificates and Node.js (copied
# from this machine, as our machines carry it outside Debian's archive).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
mode=${1:-package}
dir=${QUORVEL_REHEARSAL_DIR:-/var/tmp/quorvel-rehearsal}
mirror=${QUORVEL_DEBIAN_MIRROR:-http://deb.debian.org/debian}
[ "$(id -u)" -eq 0 ] || { echo "rehearse: run as root (debootstrap and chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "rehearse: debootstrap is missing (bash scripts/setup.sh)" >&2; exit 1; }

# The clean root, made once: a minimal bookworm with what a new machine brings.
base=$dir/base
if [ ! -f "$base/.complete" ]; then
  rm -rf "$base" && mkdir -p "$dir"
  echo "rehearse: debootstrap bookworm -> $base"
  debootstrap --variant=minbase --include=ca-certificates,git,xz-utils,iproute2 bookworm "$base" "$mirror" >/dev/null
  cp -a "$(readlink -f "$(command -v node)")" "$base/usr/bin/node"
  npm_root=$(npm root -g)
  mkdir -p "$base/usr/lib/node_modules" && cp -a "$npm_root/npm" "$base/usr/lib/node_modules/"
  ln -sf ../lib/node_modules/npm/bin/npm-cli.js "$base/usr/bin/npm"
  ln -sf ../lib/node_modules/npm/bin/npx-cli.js "$base/usr/bin/npx"
  touch "$base/.complete"
fi
[ "$mode" = base ] && { echo "rehearse: the clean root is in $base"; exit 0; }

# A fresh copy for this run, with the kernel's file systems and this machine's name service.
root=$dir/$mode-root
rm -rf "$root" && cp -a "$base" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mounted=()
bind() { mkdir -p "$root$2" && mount --bind "$1" "$root$2" && mounted=("$root$2" "${mounted[@]}"); }
cleanup() { for m in "${mounted[@]}"; do umount -l "$m" 2>/dev/null || true; done; }
trap cleanup EXIT
mount -t proc proc "$root/proc" && mounted=("$root/proc")
bind /dev /dev
bind /dev/pts /dev/pts
bind /sys /sys
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

case "$mode" in
  full)
    git -C "$repo" archive --format=tar --prefix=quorvel/ HEAD | tar -x -C "$root/root"
    echo "rehearse: bash scripts/test.sh in a clean bookworm root (the ports 8170-8174 and 9090 must be free)"
    in_root CI=true bash -c 'cd /root/quorvel && git init -q && bash scripts/test.sh'
    ;;
  package)
    package=$(ls -t "$repo"/build/quorvel_*.deb 2>/dev/null | head -1)
    [ -n "$package" ] || { echo "rehearse: no build/quorvel_*.deb (cd build && cpack -G DEB)" >&2; exit 1; }
    cp "$package" "$root/tmp/quorvel.deb"
    echo "rehearse: apt-get install ./$(basename "$package") in a clean bookworm root"
    in_root apt-get update -qq
    in_root apt-get install -y -qq /tmp/quorvel.deb >/dev/null
    # Tools of the check itself, not of the product: a display and a window finder.
    in_root apt-get install -y -qq --no-install-recommends xvfb xauth xdotool >/dev/null
    in_root dpkg-query -W -f='${Package} ${Version}\n' quorvel pocketsphinx-en-us antiword catdoc fonts-noto-cjk 2>/dev/null || true

    # A font with Chinese glyphs is what fontconfig picks for Chinese text.
    zh_font=$(in_root fc-match -f '%{file}' ':lang=zh-cn')
    echo "rehearse: Chinese text is drawn with $zh_font"
    case "$zh_font" in *CJK*|*wqy*|*WenQuanYi*) ;; *) echo "rehearse: no font with Chinese glyphs" >&2; exit 1 ;; esac

    # The installed window starts from its menu command in a fresh home, in a network of its own.
    in_root bash -c 'home=$(mktemp -d) && cd "$home" && HOME=$home NO_AT_BRIDGE=1 WEBKIT_DISABLE_COMPOSITING_MODE=1 \
      unshare -n sh -c "ip link set lo up; timeout 90 xvfb-run -a -s \"-screen 0 1280x800x24\" sh -c \
        \"(quorvel-session &) && xdotool search --sync --name ^Quorvel\\\$ >/dev/null && sleep 3 && \
          kill \\\$(xdotool search --name ^Quorvel\\\$ getwindowpid)\""'
    echo "rehearse: the installed window opened"

    # The installed services, started by the client tests in place of the build's: dictation of the
    # test phrase and read-aloud through the speech gateway, and documents (.doc among them) indexed.
    bind /tmp /tmp
    wrapper=$(mktemp /tmp/quorvel-installed-services.XXXXXX)
    printf '#!/bin/sh\nexec chroot %q /usr/lib/quorvel/quorvel-services "$@"\n' "$root" > "$wrapper"
    chmod +x "$wrapper"
    (cd web && QUORVEL_SERVICES_BIN=$wrapper unshare -n sh -c 'ip link set lo up; exec npx vitest run clients/speech/speech-clients.test.ts clients/knowledge.test.ts')
    rm -f "$wrapper"
    echo "rehearse: the installed package dictates, reads aloud, indexes .doc documents and draws Chinese text"
    ;;
  *) echo "usage: bash scripts/rehearse-new-machine.sh [package|full]" >&2; exit 2 ;;
esac
