#!/usr/bin/env bash
# The screen tour: starts the development stack in a run folder of its own and the client under a
# private X server, walks through the screens and saves one PNG per screen into DIR.
#   scripts/tour.sh DIR        (also: ./run --tour DIR)
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:?usage: scripts/tour.sh DIR}"
out="$(mkdir -p "$out" && cd "$out" && pwd)"

BUILD_DIR="${OVU_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --target ovu-tour ovu-devserver >/dev/null

run_dir="$(mktemp -d /tmp/ovu-tour.XXXXXX)"
trap './scripts/stack stop "$run_dir/stack" >/dev/null 2>&1 || true; rm -rf "$run_dir"' EXIT
trap 'exit 130' INT TERM
eval "$(OVU_DEVSERVER="$BUILD_DIR/devserver/ovu-devserver" ./scripts/stack start "$run_dir/stack")"

# The client's own folders stay inside the run folder.
export XDG_CONFIG_HOME="$run_dir/config" XDG_DATA_HOME="$run_dir/data" XDG_CACHE_HOME="$run_dir/cache" XDG_STATE_HOME="$run_dir/state"
export XDG_RUNTIME_DIR="$run_dir/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
if [[ "$(id -u)" == 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
tour=("$BUILD_DIR/ovu-tour" --config "$OVU_TEST_STACK_CONFIG" --devserver "$OVU_TEST_DEVSERVER_URL")
# Every screen in the light theme, then in the dark one (in DIR/dark).
for theme in light dark; do
    dir="$out"
    [[ "$theme" == dark ]] && dir="$out/dark"
    xvfb-run -a -s "-screen 0 1280x1024x24" "${tour[@]}" --out "$dir" --theme "$theme" --signed-out
    xvfb-run -a -s "-screen 0 1280x1024x24" "${tour[@]}" --out "$dir" --theme "$theme"
done
echo "tour: pictures in $out (the dark theme in $out/dark)"
