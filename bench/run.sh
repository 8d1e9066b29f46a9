#!/usr/bin/env bash
# Builds and runs the benchmarks (Release), printing the parser's throughput as a share of memchr's.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVU_BUILD_TESTS=OFF -DOVU_BUILD_BENCH=ON >/dev/null
cmake --build build-bench --target bench_realtime bench_ui
build-bench/bench/bench_realtime --benchmark_out=build-bench/bench.json --benchmark_out_format=json "$@"
python3 - build-bench/bench.json <<'PY' || true
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
for name, b in runs.items():
    if name.startswith("BM_StompParser/"):
        floor = runs.get(name.replace("BM_StompParser", "BM_Memchr"))
        if floor:
            print(f"{name}: {b['bytes_per_second']/1e9:.2f} GB/s, {floor['bytes_per_second']/b['bytes_per_second']:.1f}x memchr's time")
read, opened = runs.get("BM_InboxReadStore/10000"), runs.get("BM_InboxOpen/10000")
if read and opened:
    print(f"inbox of 10,000 alerts: opening {opened['real_time']:.1f} ms, {opened['real_time']/read['real_time']:.2f}x reading the store alone")
alone, shown = runs.get("BM_InboxStoreOne/inbox:0/iterations:500"), runs.get("BM_InboxStoreOne/inbox:1/iterations:500")
if alone and shown:
    print(f"one new alert: {alone['real_time']:.0f} us stored, {shown['real_time']:.0f} us with the inbox open "
          f"(+{shown['real_time']-alone['real_time']:.0f} us for the row change, a frame is 16,667 us)")
PY

# The screens: frames while 1,000 notices a second arrive, and memory against an empty window.
# Offscreen, three runs each; the ratios compare runs of this machine only.
export QT_QPA_PLATFORM=offscreen
for i in 1 2 3; do build-bench/bench/bench_ui frames; done
for i in 1 2 3; do build-bench/bench/bench_ui empty; build-bench/bench/bench_ui memory; done | python3 -c '
import json, sys
runs = [json.loads(l) for l in sys.stdin if l.startswith("{")]
empty = [r["rss_kib"] for r in runs if r["mode"] == "empty"]
loaded = [r["rss_kib"] for r in runs if r["mode"] == "loaded"]
if empty and loaded:
    e, l = sorted(empty)[len(empty) // 2], sorted(loaded)[len(loaded) // 2]
    print(f"memory: empty window {e/1024:.0f} MiB, 100 channels + 1,000 notices {l/1024:.0f} MiB: {l/e:.2f}x")
'
python3 - build-bench/bench.json <<'PY' || true
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
a, b = runs.get("BM_FeedPageToModel"), runs.get("BM_FeedPageJsonOnly")
if a and b:
    print(f"feed page of 100: {a['real_time']:.0f} us to the model, {a['real_time']/b['real_time']:.1f}x the JSON decoding alone")
PY
