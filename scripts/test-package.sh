#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine (as root, as CI runs), checks the
# menu entry and the metadata, starts the installed program from its menu entry under Xvfb
# with a fresh home, sees its window and its data in the XDG folders, and removes the package.
set -euo pipefail
cd "$(dirname "$0")/.."

(cd build && cpack -G DEB >/dev/null)
package=$(ls -t build/quorvel_*.deb | head -1)
echo "package: $package"
# What the services and the screens need beyond linked libraries must be declared, or a clean
# desktop installs a package whose dictation, .doc documents and Chinese text fail.
depends=$(dpkg-deb -f "$package" Depends) recommends=$(dpkg-deb -f "$package" Recommends)
for needed in "pocketsphinx-en-us" "fonts-noto-cjk" "libwebkit2gtk-4.1-0" "libsqlite3-0"; do
  [[ ", $depends," == *[\ \|]"$needed"[\ ,\(]* ]] || { echo "Depends lacks $needed: $depends"; exit 1; }
done
[[ $recommends == *antiword* && $recommends == *catdoc* ]] || { echo "Recommends lacks a .doc converter: $recommends"; exit 1; }
dpkg -i "$package" >/dev/null
trap 'dpkg -r quorvel >/dev/null 2>&1 || true' EXIT

desktop=/usr/share/applications/com.mirvane.assistant.desktop
desktop-file-validate "$desktop"
appstreamcli validate --no-net --pedantic /usr/share/metainfo/com.mirvane.assistant.metainfo.xml >/dev/null ||
  appstreamcli validate --no-net /usr/share/metainfo/com.mirvane.assistant.metainfo.xml
for size in 32x32 128x128 256x256; do test -s "/usr/share/icons/hicolor/$size/apps/com.mirvane.assistant.png"; done
test -x /usr/bin/quorvel && test -x /usr/lib/quorvel/quorvel-services

home=$(mktemp -d)
trap 'rm -rf "$home"; dpkg -r quorvel >/dev/null 2>&1 || true' EXIT
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
# The menu runs the entry's command with the user's environment: a fresh one here.
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
  WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1 timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" \
  bash -c "cd \$HOME && ($exec_line &) && xdotool search --sync --name '^Quorvel\$' >/dev/null &&
           for i in \$(seq 40); do curl -sf http://127.0.0.1:8170/quorvel/public/agents >/dev/null && break; sleep 0.5; done &&
           curl -sf http://127.0.0.1:8170/quorvel/public/agents >/dev/null && echo 'the installed services answer' &&
           sleep 3 && kill -TERM \$(xdotool search --name '^Quorvel\$' getwindowpid) && sleep 3"
test -f "$home/.config/com.mirvane.assistant/.window-state" || { echo "no window state written"; exit 1; }
test -d "$home/.local/share/com.mirvane.assistant" || { echo "no webview data folder"; exit 1; }
test -d "$home/.local/share/com.mirvane.assistant/services" || { echo "no services data folder"; exit 1; }
echo "1 passed, 0 failed"
