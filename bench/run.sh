#!/usr/bin/env bash
# Builds and runs the benchmarks (Release), printing the parser's throughput as a share of memchr's.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVU_BUILD_TESTS=OFF -DOVU_BUILD_BENCH=ON >/dev/null
cmake --build build-bench --target bench_realtime
build-bench/bench/bench_realtime --benchmark_out=build-bench/bench.json --benchmark_out_format=json "$@"
python3 - build-bench/bench.json <<'PY' || true
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
for name, b in runs.items():
    if name.startswith("BM_StompParser/"):
        floor = runs.get(name.replace("BM_StompParser", "BM_Memchr"))
        if floor:
            print(f"{name}: {b['bytes_per_second']/1e9:.2f} GB/s, {floor['bytes_per_second']/b['bytes_per_second']:.1f}x memchr's time")
PY
