#!/usr/bin/env bash
# Builds the Debian package and proves it complete: lintian reports no errors, the desktop entry and
# the AppStream metadata validate, and the program unpacked into a scratch root starts there with a
# system-wide configuration in that root's layout, far enough to show its first screen.
#   scripts/check-package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
APP_ID=com.ovu.NotificationServices

scratch="$(mktemp -d /tmp/ovu-package.XXXXXX)"
client=""
cleanup() {
    if [ -n "$client" ]; then
        kill "$client" 2>/dev/null || true
        wait "$client" 2>/dev/null || true # the client's own status, not this script's
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "check-package: $*" >&2
    exit 1
}

rm -rf "$BUILD_DIR/package"
(cd "$BUILD_DIR" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || {
    cat "$scratch/cpack.log" >&2
    fail "cpack failed"
}
deb="$(ls "$BUILD_DIR"/package/*.deb)"

# lintian: errors fail the check; warnings and the rest are listed.
lintian --tag-display-limit 0 --fail-on error "$deb" 2> >(grep -v 'running with root privileges' >&2) |
    sed 's/^/check-package: lintian: /' || fail "lintian reports errors"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
# The sign-in browser program lies beside the application library, where the client looks for it,
# and the client itself does not load the browser engine.
browser="$(find "$root/usr/lib" -name ovu_sign_in_browser -type f -perm -u+x)"
[[ -n "$browser" && -f "$(dirname "$browser")/libapp.so" ]] || fail "the sign-in browser program is not beside the library"
if objdump -p "$(dirname "$browser")/libapp.so" | grep -q 'NEEDED.*WebEngine'; then
    fail "the application library links the browser engine"
fi
# No installed program or library looks for libraries in the current folder, which is what the
# loader makes of an empty run path entry.
for file in "$root/usr/bin/ovu_notification_services" "$(dirname "$browser")/libapp.so" "$browser"; do
    path="$(objdump -p "$file" | awk '$1 == "RUNPATH" || $1 == "RPATH" {print $2}')"
    [[ "$path" != :* && "$path" != *: && "$path" != *::* ]] ||
        fail "$(basename "$file") has an empty run path entry: $path"
done
desktop-file-validate "$root/usr/share/applications/$APP_ID.desktop" || fail "desktop entry"
# GLib (GNOME's menus, links opened through gio) must load the entry too: it refuses some entries
# that pass the validator. It launches a stand-in of the program found through PATH, as the entry's
# TryExec and Exec name it.
mkdir -p "$scratch/stand-in"
printf '#!/bin/sh\necho "$@" > "%s"\n' "$scratch/launched" >"$scratch/stand-in/ovu_notification_services"
chmod +x "$scratch/stand-in/ovu_notification_services"
env -i PATH="$scratch/stand-in:/usr/bin:/bin" HOME="$scratch" \
    gio launch "$root/usr/share/applications/$APP_ID.desktop" ovu-notification://channel/5?type=1 ||
    fail "GLib does not load the desktop entry"
for _ in $(seq 1 50); do [ -s "$scratch/launched" ] && break; sleep 0.1; done
grep -q "^ovu-notification://channel/5?type=1$" "$scratch/launched" 2>/dev/null ||
    fail "the desktop entry does not hand a link to the program"
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/$APP_ID.metainfo.xml" >"$scratch/as.log" 2>&1 || {
    cat "$scratch/as.log" >&2
    fail "AppStream metadata"
}
grep -q "^StartupWMClass=ovu_notification_services$" "$root/usr/share/applications/$APP_ID.desktop" ||
    fail "the desktop entry does not name the window's class"
for size in 16 32 48 64 128 256; do
    [ -s "$root/usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png" ] || fail "no ${size}px icon"
done
[ -s "$root/usr/share/icons/hicolor/scalable/apps/$APP_ID.svg" ] || fail "no scalable icon"

# IT's file for every user, in the root's own system configuration folder.
mkdir -p "$root/etc/xdg/OVU"
cp config/ovu_notification_services.example.json "$root/etc/xdg/OVU/ovu_notification_services.json"
chmod 755 "$root/etc/xdg/OVU" && chmod 644 "$root/etc/xdg/OVU/ovu_notification_services.json"
home="$scratch/home"
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
env -i PATH="/usr/bin:/bin" HOME="$home" LANG=C.UTF-8 \
    XDG_CONFIG_DIRS="$root/etc/xdg" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime" \
    QT_QPA_PLATFORM=offscreen \
    "$root/usr/bin/ovu_notification_services" >"$scratch/client.log" 2>&1 &
client=$!

log="$home/state/OVU/ovu_notification_services/logs/client.log"
for _ in $(seq 1 200); do
    grep -q "Route /sign-in" "$scratch/client.log" 2>/dev/null && break
    kill -0 "$client" 2>/dev/null || break
    sleep 0.1
done
sleep 2 # the main window and its first screen load after the first route
if ! kill -0 "$client" 2>/dev/null || ! grep -q "MAIN: First route: /sign-in" "$scratch/client.log" ||
    grep -qiE "could not be created|module .* is not installed|qrc:.*(Error|is not a type)" "$scratch/client.log"; then
    sed 's/^/  /' "$scratch/client.log" >&2
    fail "the unpacked program did not start"
fi
grep -q "Configuration from $root/etc/xdg/OVU/ovu_notification_services.json" "$scratch/client.log" ||
    fail "the system-wide configuration was not read"
grep -q "MAIN: First route: /sign-in" "$log" || fail "no log file in the user's state folder"
autostart="$home/config/autostart/ovu_notification_services.desktop"
grep -q "^Exec=\"$root/usr/bin/ovu_notification_services\"" "$autostart" ||
    fail "the launch-at-log-in entry does not start the installed program: $(grep ^Exec "$autostart" || true)"
echo "check-package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB): installed layout starts, lintian clean of errors"
