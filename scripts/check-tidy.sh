#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the C++ of the client and the reference backend that
# changed since it last passed: a file's content hash is remembered once it is clean, so a warm run
# checks only what changed and a fresh clone checks everything once.
#   scripts/check-tidy.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-${OVU_BUILD_DIR:-build}}"
command -v clang-tidy >/dev/null || { echo "check-tidy: clang-tidy is missing"; exit 1; }
[ -f "$BUILD_DIR/compile_commands.json" ] || { echo "check-tidy: no $BUILD_DIR/compile_commands.json"; exit 1; }

# clang does not know GCC's -fcoroutines (C++20 needs no flag there).
tidy_dir="$BUILD_DIR/tidy"
mkdir -p "$tidy_dir"
sed 's/ -fcoroutines//g' "$BUILD_DIR/compile_commands.json" >"$tidy_dir/compile_commands.json"

passed="$tidy_dir/passed" # "<sha1>  <file>" of files found clean, with the checks' own hash
touch "$passed"
config_hash="$(sha1sum .clang-tidy | cut -c1-40)"
mapfile -t files < <(git ls-files -- 'app/*.cpp' 'devserver/*.cpp' 'browser/*.cpp' | grep -v '_win\.cpp$')
todo=()
for f in "${files[@]}"; do
    key="$(cat "$f" | sha1sum | cut -c1-40)$config_hash"
    grep -q "^$key  $f\$" "$passed" || todo+=("$f")
done
((${#todo[@]})) || exit 0
echo "check-tidy: ${#todo[@]} file(s)"
if ! printf '%s\n' "${todo[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$tidy_dir" --quiet >"$tidy_dir/last.log" 2>&1; then
    grep -E 'warning:|error:' -A3 "$tidy_dir/last.log" | head -60
    echo "check-tidy: clang-tidy found problems (all of it in $tidy_dir/last.log)"
    exit 1
fi
for f in "${todo[@]}"; do
    echo "$(cat "$f" | sha1sum | cut -c1-40)$config_hash  $f" >>"$passed"
done
