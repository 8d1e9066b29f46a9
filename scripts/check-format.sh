#!/usr/bin/env bash
# Fails when a C++ source of ours is not formatted by .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format not installed, skipped"; exit 0; }
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' 2>/dev/null || find app host tests -name '*.cpp' -o -name '*.h')
((${#files[@]})) || exit 0
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/ovu-format.$$; then
    head -20 /tmp/ovu-format.$$
    rm -f /tmp/ovu-format.$$
    echo "check-format: run clang-format -i on the files above"
    exit 1
fi
rm -f /tmp/ovu-format.$$
