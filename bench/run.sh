#!/usr/bin/env bash
# Builds and runs the benchmarks (Release), printing the parser's throughput as a share of memchr's.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVU_BUILD_TESTS=OFF -DOVU_BUILD_BENCH=ON >/dev/null
cmake --build build-bench --target bench_realtime bench_ui bench_toasts bench_empty_window ovu_notification_services \
    ovu-devserver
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

# A notice's toast after a burst of alerts: from its arrival to the notification server's answer,
# alone and right after 300 and 3,000 alert toasts asked for at once, for an urgent and an ordinary
# channel; five rounds each on a private desktop (Xvfb, a session bus, dunst); medians and their
# ratios to the time without a burst.
toasts="$(mktemp)"
build-bench/bench/bench_toasts 2>/dev/null | grep '^{' >"$toasts" || true
python3 - "$toasts" <<'PY' || true
import json, statistics, sys
runs = [json.loads(line) for line in open(sys.argv[1])]
if runs:
    print("a notice's toast after a burst of alert toasts (arrival to the server's answer, medians of 5):")
    for kind in ("urgent", "ordinary"):
        m = {b: statistics.median(r["latency_ms"] for r in runs if r["kind"] == kind and r["burst"] == b)
             for b in (0, 300, 3000)}
        lost = sum(r["latency_ms"] < 0 for r in runs if r["kind"] == kind)
        print(f"  {kind}: alone {m[0]:.1f} ms; after 300 alerts {m[300]:.1f} ms ({m[300] / m[0]:.2f}x); "
              f"after 3,000 {m[3000]:.1f} ms ({m[3000] / m[0]:.2f}x)" + (f"; {lost} never shown" if lost else ""))
else:
    print("toast latency: the benchmark did not run (Xvfb, dbus-daemon and dunst are needed)")
PY
rm -f "$toasts"

# The screens: frames while 1,000 notices a second arrive against an empty window asked for frames
# as often, and memory against an empty window; then how both grow with the followed channels.
# Offscreen, three runs each (two for the growth table); the ratios compare runs of this machine only.
export QT_QPA_PLATFORM=offscreen
screens="$(mktemp)"
{
    for i in 1 2 3; do
        build-bench/bench/bench_ui idle
        build-bench/bench/bench_ui frames
        build-bench/bench/bench_ui empty
        build-bench/bench/bench_ui memory
        build-bench/bench/bench_ui controls
        build-bench/bench/bench_empty_window memory
        build-bench/bench/bench_empty_window controls memory
        build-bench/bench/bench_empty_window text memory
    done
    for n in 10 1000; do
        for i in 1 2; do
            BENCH_CHANNELS=$n build-bench/bench/bench_ui frames
            BENCH_CHANNELS=$n build-bench/bench/bench_ui memory
        done
    done
} 2>/dev/null | grep '^{' >"$screens"
python3 - "$screens" <<'PY'
import json, statistics, sys
runs = [json.loads(line) for line in open(sys.argv[1])]

def median(mode, key, channels=None):
    values = [r[key] for r in runs if r["mode"] == mode and (channels is None or r["channels"] == channels)]
    return statistics.median(values) if values else float("nan")

for r in runs:
    if r["mode"] == "burst" and r["end_state"] != "right":
        print(f"burst into {r['channels']} channels: END STATE WRONG: {r['end_state']}")
burst = [r for r in runs if r["mode"] == "burst" and r["channels"] == 100]
right = sum(r["end_state"] == "right" for r in burst)
print(f"burst, 1,000 notices a second for 3 s into both screens (100 channels), medians of {len(burst)} runs, "
      f"end state right in {right}:")
for key, label in (("frame_max_ms", "longest frame"), ("frame_p99_ms", "99th-percentile frame")):
    b, e = median("burst", key, 100), median("idle", key)
    print(f"  {label}: {b:.1f} ms, empty window {e:.1f} ms: {b / e:.2f}x")
print(f"  a notice handled in {median('burst', 'dispatch_p50_us', 100):.0f} us (median), "
      f"{median('burst', 'dispatch_p99_us', 100):.0f} us (99th percentile)")
e, l = median("empty", "rss_kib"), median("loaded", "rss_kib", 100)
print(f"memory: empty window {e / 1024:.0f} MiB, 100 channels + 1,000 notices {l / 1024:.0f} MiB: {l / e:.2f}x")
# The empty window above runs in the benchmark's program, which maps our library and what it links;
# the same window in a program that links nothing of ours is the plain Qt Quick baseline.
a, t = median("empty_alone", "rss_kib"), median("text_alone", "rss_kib")
print(f"  against an empty Qt Quick window in a program of its own ({a / 1024:.0f} MiB): {l / a:.2f}x")
print(f"  a plain Qt Quick window of 20 rows of Thai text, alone {t / 1024:.0f} MiB ({t / a:.2f}x the empty one; "
      f"the client {l / t:.2f}x it)")
k = median("controls_alone", "rss_kib")
print(f"  a window of a few Qt Quick Controls, alone {k / 1024:.0f} MiB ({k / a:.2f}x the empty one; "
      f"the client {l / k:.2f}x it)")
c = median("controls", "rss_kib")
print(f"  a window of a few Qt Quick Controls {c / 1024:.0f} MiB ({c / e:.2f}x the empty window; "
      f"the client {l / c:.2f}x it)")
print("growth with the followed channels (medians; in brackets the factor against the row above, "
      "where the channels grew 10x):")
print("  channels | longest frame      | p99 frame          | memory")
previous = None
for n in (10, 100, 1000):
    row = (median("burst", "frame_max_ms", n), median("burst", "frame_p99_ms", n),
           median("loaded", "rss_kib", n) / 1024)
    grew = ["" if previous is None else f" ({a / b:.2f}x)" for a, b in zip(row, previous or row)]
    print(f"  {n:>8} | {row[0]:6.1f} ms{grew[0]:<9} | {row[1]:6.1f} ms{grew[1]:<9} | {row[2]:4.0f} MiB{grew[2]}")
    previous = row
PY
rm -f "$screens"
# The inbox on 10,000 stored alerts with their avatar pictures, on a real scene (offscreen), three
# runs, each with an empty picture cache (as after a sign-in); its ratios against the store read and
# the window before it, in the same run.
inbox="$(mktemp)"
for i in 1 2 3; do
    cache="$(mktemp -d)"
    XDG_CACHE_HOME="$cache" build-bench/bench/bench_ui inbox 2>/dev/null | grep '^{' >>"$inbox" || true
    rm -rf "$cache"
done
python3 - "$inbox" <<'PY' || true
import json, statistics, sys
runs = [json.loads(line) for line in open(sys.argv[1])]
if runs:
    m = lambda key: statistics.median(r[key] for r in runs)
    complete = sum(r["complete"] for r in runs)
    print(f"inbox of {runs[0]['records']:,} alerts with pictures, medians of {len(runs)} runs "
          f"({complete} complete):")
    print(f"  opened in {m('open_ms'):.0f} ms to the first frame with every picture shown, "
          f"{m('open_ms') / m('read_ms'):.1f}x reading the store alone ({m('read_ms'):.0f} ms); "
          f"left in {m('leave_ms'):.0f} ms")
    print(f"  {m('rows_built'):.0f} rows built, {m('fetched_on_open'):.0f} pictures fetched on opening; "
          f"scrolled end to end: {m('fetched'):.0f} pictures fetched for {m('addresses'):.0f} addresses")
    b = m("rss_before_kib")
    print(f"  memory: {b / 1024:.0f} MiB before, opened {m('rss_open_kib') / 1024:.0f} MiB "
          f"({m('rss_open_kib') / b:.2f}x), scrolled end to end {m('rss_scrolled_kib') / 1024:.0f} MiB "
          f"({m('rss_scrolled_kib') / b:.2f}x; {m('rss_collected_kib') / 1024:.0f} MiB after a garbage "
          f"collection)")
PY
rm -f "$inbox"
python3 - build-bench/bench.json <<'PY' || true
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
a, b = runs.get("BM_FeedPageToModel"), runs.get("BM_FeedPageJsonOnly")
if a and b:
    print(f"feed page of 100: {a['real_time']:.0f} us to the model, {a['real_time']/b['real_time']:.1f}x the JSON decoding alone")
PY

# Memory where users run it: an X server with software OpenGL, proportional set size (shared pages
# divided among the processes that map them). The toolkit's windows alone, the client's screens with
# 100 channels and 1,000 notices, and the same client hidden to the tray for 60 s, then shown again
# (from "Show Window" to its first frame). Three runs each; medians.
resident="$(mktemp)"
under_x() { QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }
for i in 1 2 3; do
    under_x build-bench/bench/bench_empty_window memory
    under_x build-bench/bench/bench_empty_window controls memory
    under_x build-bench/bench/bench_ui memory
    under_x build-bench/bench/bench_ui resident
done 2>/dev/null | grep '^{' >"$resident"
# The few-Controls window's start to its first frame under X, the yardstick for showing again.
controls_ms="$(under_x python3 - build-bench/bench/bench_empty_window <<'PY'
import statistics, subprocess, sys, time
times = []
for i in range(6):
    start = time.monotonic()
    p = subprocess.Popen([sys.argv[1], "controls"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    for raw in p.stderr:
        if b"First frame" in raw:
            times.append((time.monotonic() - start) * 1000)
            break
    p.terminate()
    p.wait(10)
print(statistics.median(times[1:]))
PY
)"
python3 - "$resident" "$controls_ms" <<'PY'
import json, statistics, sys
runs = [json.loads(line) for line in open(sys.argv[1])]
controls_ms = float(sys.argv[2])
m = lambda mode, key: statistics.median(r[key] for r in runs if r["mode"] == mode) / 1024
empty, controls = m("empty_alone", "pss_kib"), m("controls_alone", "pss_kib")
shown, hidden = m("resident", "pss_shown_kib"), m("resident", "pss_hidden_kib")
print(f"memory under X, software OpenGL (PSS, medians of {sum(r['mode'] == 'resident' for r in runs)} runs):")
print(f"  empty Qt Quick window {empty:.0f} MiB, a window of a few Controls {controls:.0f} MiB")
print(f"  the client's screens, 100 channels + 1,000 notices: {m('loaded', 'pss_kib'):.0f} MiB "
      f"({m('loaded', 'pss_kib') / controls:.2f}x the few-Controls window)")
print(f"  resident run: shown {shown:.0f} MiB (anonymous {m('resident', 'pss_shown_anon_kib'):.0f}, "
      f"files {m('resident', 'pss_shown_file_kib'):.0f}), hidden 60 s {hidden:.0f} MiB "
      f"(anonymous {m('resident', 'pss_hidden_anon_kib'):.0f}, files {m('resident', 'pss_hidden_file_kib'):.0f}): "
      f"{hidden / shown:.2f}x shown; shown again {m('resident', 'pss_again_kib'):.0f} MiB")
show = statistics.median(r["show_ms"] for r in runs if r["mode"] == "resident")
kept = sum(r["places_kept"] for r in runs if r["mode"] == "resident")
print(f"  shown again: {show:.0f} ms to the first frame, {show / controls_ms:.2f}x the few-Controls window's start "
      f"({controls_ms:.0f} ms); the lists where they were in {kept} of "
      f"{sum(r['mode'] == 'resident' for r in runs)} runs")
PY
rm -f "$resident"

# Start: from process start to the first frame, the client with a restored session against the
# reference backend (its home screen), and an empty Qt Quick window as the baseline (with, for
# comparison, a window of a few Controls and a plain window of Thai text rows). One start of each to
# warm the caches, then ten; the medians and their ratio.
run="$(mktemp -d)"
stop_stack() { ./scripts/stack stop "$run/stack" >/dev/null 2>&1 || true; rm -rf "$run"; }
trap stop_stack EXIT
mkdir -p "$run/home" && mkdir -m 700 "$run/runtime"
OVU_DEVSERVER=build-bench/devserver/ovu-devserver ./scripts/stack start "$run/stack" >"$run/env" 2>/dev/null
set -a
# shellcheck disable=SC1091
source "$run/env"
set +a
export OVU_CONFIG="$OVU_TEST_STACK_CONFIG" HOME="$run/home" XDG_RUNTIME_DIR="$run/runtime" \
    XDG_CONFIG_HOME="$run/config" XDG_DATA_HOME="$run/data" XDG_CACHE_HOME="$run/cache" XDG_STATE_HOME="$run/state"
build-bench/bench/bench_ui session 2
# The same starts offscreen and on an X server with software OpenGL, as on virtual machines and
# remote desktops.
cat >"$run/start.py" <<'PY'
import statistics, subprocess, sys, time

def first_frame(command):
    """Seconds from the start of @command to its "First frame" line, and the line."""
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seen, line = None, ""
    for raw in process.stderr:
        line = raw.decode(errors="replace").strip()
        if "First frame" in line:
            seen = time.monotonic() - start
            break
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
    return seen, line

where, client, empty = sys.argv[1], sys.argv[2], sys.argv[3]
# They take turns, a start of each at a time, so a machine that slows down for a while slows all of
# them alike; the client's ratio to the few-Controls window is taken within each round, and its
# median (with the middle half of the rounds) is the figure: on a shared machine whose speed changes
# from one minute to the next, the medians of separate starts alone move by a third between runs.
commands = {"client": [client], "empty": [empty], "controls": [empty, "controls"], "text": [empty, "text"]}
runs = {name: [] for name in commands}
for i in range(21):
    for name, command in commands.items():
        seen, line = first_frame(command)
        if seen is None:
            sys.exit(f"start: {command} showed no first frame")
        if name == "client" and not line.endswith("/home"):
            sys.exit(f"start: the client's first frame is not the home screen: {line}")
        if i > 0:
            runs[name].append(seen * 1000)
figures = {name: statistics.median(values) for name, values in runs.items()}
print(f"start to first frame ({where}): client with a restored session {figures['client']:.0f} ms (home screen), "
      f"empty Qt Quick window {figures['empty']:.0f} ms: {figures['client'] / figures['empty']:.2f}x")
print(f"  a window of a few Qt Quick Controls {figures['controls']:.0f} ms "
      f"({figures['controls'] / figures['empty']:.2f}x the empty window; the client {figures['client'] / figures['controls']:.2f}x it)")
rounds = sorted(c / k for c, k in zip(runs["client"], runs["controls"]))
quarters = statistics.quantiles(rounds, n=4)
print(f"  the client against the few-Controls window, round by round: {statistics.median(rounds):.2f}x "
      f"(middle half of the {len(rounds)} rounds {quarters[0]:.2f}x to {quarters[2]:.2f}x)")
print(f"  a plain Qt Quick window of 20 rows of Thai text {figures['text']:.0f} ms "
      f"({figures['text'] / figures['empty']:.2f}x the empty window; the client {figures['client'] / figures['text']:.2f}x it)")
PY
python3 "$run/start.py" offscreen build-bench/host/ovu_notification_services build-bench/bench/bench_empty_window
QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24" \
    python3 "$run/start.py" "under X, software OpenGL" build-bench/host/ovu_notification_services \
    build-bench/bench/bench_empty_window
