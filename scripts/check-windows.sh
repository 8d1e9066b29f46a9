#!/usr/bin/env bash
# Compiles the host's Windows-only sources (they need no Qt) and its resources with the MinGW-w64
# cross compiler, as a check that they still build for Windows. Writes only into a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
CXX=x86_64-w64-mingw32-g++-posix
command -v "$CXX" >/dev/null || CXX=x86_64-w64-mingw32-g++
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
flags=(-std=c++20 -Wall -Wextra -Werror -O1 -municode)
"$CXX" "${flags[@]}" -c host/host_args.cpp -o "$out/host_args.o"
"$CXX" "${flags[@]}" -c host/win/host_win.cpp -o "$out/host_win.o"
(cd host && x86_64-w64-mingw32-windres ovu_notification_services.rc -O coff -o "$out/resources.o")
# A program made of them links against the system libraries the host names.
cat > "$out/check.cpp" <<'CPP'
#include "host/win/host_win.h"
int wmain() {
    host::ComApartment com;
    return int(host::commandLineUtf8().size()) > 0 ? 0 : 1;
}
CPP
"$CXX" "${flags[@]}" -I. "$out/check.cpp" "$out/host_args.o" "$out/host_win.o" "$out/resources.o" \
    -o "$out/check.exe" -lole32 -ldwmapi -ladvapi32 -lshell32
# The version resource made it in (its texts are UTF-16).
strings -el "$out/check.exe" | grep -qx "68.4.9+17" || { echo "check-windows: no version text" >&2; exit 1; }
grep -aq "PerMonitorV2" "$out/check.exe" || { echo "check-windows: no DPI manifest" >&2; exit 1; }
echo "check-windows: the host's Windows sources and resources build with MinGW-w64"
