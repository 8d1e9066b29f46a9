#!/usr/bin/env bash
# Builds and runs the libFuzzer targets (clang, ASan + UBSan) for a while each.
#   scripts/fuzz.sh [seconds per target]     (default 60; not part of ./test)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
./scripts/deps.sh
for p in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=" $p"
done
if [[ -n "${missing:-}" ]]; then
    apt-get update -qq >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
out=build-fuzz
mkdir -p "$out"
qt_flags=$(pkg-config --cflags --libs Qt6Core)
common=(-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -DAPP_LIBRARY -Iapp)
clang++ "${common[@]}" fuzz/stomp_parser_fuzzer.cpp app/services/stomp/stomp_frame.cpp $qt_flags -o "$out/stomp_parser_fuzzer"
clang++ "${common[@]}" fuzz/alert_record_fuzzer.cpp app/data/alert_box_hive.cpp app/core/date_time.cpp $qt_flags -o "$out/alert_record_fuzzer"
for target in stomp_parser_fuzzer alert_record_fuzzer; do
    mkdir -p "$out/corpus-$target"
    "$out/$target" -max_total_time="$seconds" -max_len=4096 "$out/corpus-$target"
done
