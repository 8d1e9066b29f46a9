#!/usr/bin/env bash
# Checks the Windows-only code with the MinGW-w64 cross compiler; writes only into a temporary folder.
# - The host's Windows sources (they need no Qt) and its resources are compiled and linked.
# - The library's Windows files (*_win.cpp and the files with Q_OS_WIN branches) are compiled for
#   syntax and types only, against the installed (Linux) Qt headers: this catches misspelt names,
#   wrong types and missing includes, but not link errors, Qt's Windows-only API or behaviour.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${OVU_BUILD_DIR:-build}"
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

# The library's include folders and definitions, as the build uses them (without the Linux mkspec).
commands="$BUILD_DIR/compile_commands.json"
[[ -f "$commands" ]] || { echo "check-windows: no $commands; configure the build first" >&2; exit 1; }
# The include folders and definitions a file of the build is compiled with (-D, -I and -isystem but
# the Linux mkspec), into the array named by $2.
flags_of() {
    local line t i
    local -n into="$2"
    line="$(grep -F '"command":' "$commands" | grep -F "$1" | head -1)"
    read -r -a tokens <<<"$line"
    into=()
    for ((i = 0; i < ${#tokens[@]}; i++)); do
        t="${tokens[i]}"
        case "$t" in
        -D*\\*) ;; # quoted values: given below
        -D* | -I*) into+=("$t") ;;
        -isystem)
            [[ "${tokens[i + 1]}" == *mkspecs* ]] || into+=(-isystem "${tokens[i + 1]}")
            i=$((i + 1))
            ;;
        esac
    done
}
flags_of app/services/desktop/launch_at_login_linux.cpp library
((${#library[@]} > 10)) || { echo "check-windows: the library's flags were not found" >&2; exit 1; }
mapfile -t windows < <({ git ls-files -- 'app/*_win.cpp'; git grep -l 'Q_OS_WIN' -- 'app/*.cpp'; } | sort -u)
for f in "${windows[@]}"; do
    # -Wno-attributes: the headers' import and export markings differ between the two systems.
    "$CXX" -std=c++20 -fcoroutines -fsyntax-only -Wall -Wextra -Werror -Wno-attributes \
        -DOVU_VERSION='"0"' -DOVU_BUILD_NUMBER='"0"' "${library[@]}" "$f"
done
echo "check-windows: ${#windows[@]} Windows files of the library compile for Windows (syntax and types)"

# The sign-in browser program reads its commands differently on Windows.
flags_of browser/main.cpp browser
((${#browser[@]} > 5)) || { echo "check-windows: the browser program's flags were not found" >&2; exit 1; }
"$CXX" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -Wno-attributes "${browser[@]}" browser/main.cpp
echo "check-windows: the sign-in browser program compiles for Windows (syntax and types)"
