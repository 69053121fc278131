#!/usr/bin/env bash
# The game's frame and start-up figures of this tree side by side with those of an older commit, measured in one run:
# both Release builds take turns (old then new, then new then old, ...) so that a busy machine weighs on both alike,
# and each figure is the median over the rounds. Prints a Markdown table (old, new, new over old) and keeps it in
# $RELEASE_BUILD/compare-REV.md. The service's figures take the older tollix-server this script builds: run
# bench/run_all.sh with OLD_SERVER_BIN set to the path it prints.
#
# usage: bench/compare_with.sh REV     ROUNDS=5 turns each, SKIP_WINDOW=1 leaves out the first window under Xvfb,
#                                      BENCH_FILTER a regular expression of the Google Benchmark names to run
set -euo pipefail

[ $# -eq 1 ] || { sed -n '8,9p' "$0" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RELEASE_BUILD:-$root/build-release}
jobs=${JOBS:-$(nproc)}
rounds=${ROUNDS:-5}
filter=${BENCH_FILTER:-'^BM_(SplashFrame|Menu|PlayDisc|PlayingField|SimulatedPlay|ScorePage|StatsPage|Search)'}
rev=$(git -C "$root" rev-parse --verify "$1^{commit}")
short=${rev:0:7}
# The older tree is unpacked from git (no worktree to clean up), and kept with its build for the next comparison.
old_src=$build/compare/$short
old_build=$old_src/build-release
out=$build/compare-results/$short
mkdir -p "$out"

release_build() {  # SOURCE BUILD LOG: the game, its benchmarks and the service, Release
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DTOLLIX_BENCH=ON > "$3" 2>&1
  cmake --build "$2" -j "$jobs" --target tollix tollix_bench tollix-server >> "$3" 2>&1 || {
    tail -30 "$3" >&2
    exit 1
  }
}
if [ ! -f "$old_src/CMakeLists.txt" ]; then
  echo "unpacking $short into $old_src ..." >&2
  mkdir -p "$old_src"
  git -C "$root" archive "$rev" | tar -x -C "$old_src"
fi
echo "building Release binaries of $short and of this tree ..." >&2
release_build "$old_src" "$old_build" "$out/build-old.log"
release_build "$root" "$build" "$out/build-new.log"

probe=""
if [ -z "${SKIP_WINDOW:-}" ] && command -v xvfb-run > /dev/null &&
  cc -O2 -o "$out/window_probe" "$root/bench/window_probe.c" -lX11 -lXdamage 2> "$out/window_probe.log"; then
  probe=$out/window_probe
fi

# measure SIDE ROUND: one binary's start-up, first window and frame benchmarks into $out/SIDE-ROUND.*
measure() {
  local dir=$old_build
  [ "$1" = new ] && dir=$build
  "$root/bench/startup.sh" "$dir/tollix" > "$out/$1-$2.startup"
  if [ -n "$probe" ]; then
    local store
    store=$(mktemp -d)
    "$dir/tollix" --headless --quiet --frames 5 --storage "$store" > /dev/null 2>&1
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$probe" 9 "$dir/tollix" --quiet --storage "$store" \
      > "$out/$1-$2.window" 2>> "$out/window_probe.log" || true
    rm -rf "$store"
  fi
  "$dir/tollix_bench" --benchmark_filter="$filter" --benchmark_format=json > "$out/$1-$2.json" 2> "$out/$1-$2.err" || true
}
rm -f "$out"/{old,new}-*.{startup,window,json}
for r in $(seq 1 "$rounds"); do
  echo "round $r of $rounds ..." >&2
  if [ $((r % 2)) = 1 ]; then measure old "$r"; measure new "$r"; else measure new "$r"; measure old "$r"; fi
done

python3 - "$out" "$rounds" "$short" > "$build/compare-$short.md" <<'EOF'
import json, os, statistics, sys

out, rounds, short = sys.argv[1], int(sys.argv[2]), sys.argv[3]
SCALE = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
# Counter, how it reads, and the direction that is better: frame times in ms, the rest as reported.
COUNTERS = [("median_us", "median (ms)", 1e-3, "low"), ("p50_us", "median (ms)", 1e-3, "low"),
            ("whole_median_us", "drawn whole, median (ms)", 1e-3, "low"), ("p95_us", "95th percentile (ms)", 1e-3, "low"),
            ("allocs_per_frame", "heap allocations per frame", 1, "low"), ("frames_per_s", "frames/s", 1, "high"),
            ("allocs_per_search", "heap allocations", 1, "low")]

def figures(side, r):
    f = {}
    for line in open(os.path.join(out, "%s-%d.startup" % (side, r))):
        name, value = line.split()[:2]
        label = {"startup_to_first_frame_median": "Start-up to first frame, headless, median of 25 (ms)",
                 "peak_rss_600_frames": "Peak RSS, headless run of 600 frames (MB)"}.get(name)
        if label: f[label] = (float(value), "low")
    win = os.path.join(out, "%s-%d.window" % (side, r))
    if os.path.exists(win):
        shown = [float(l.split()[1]) for l in open(win) if l.startswith("window_shown_ms ")]
        if shown: f["Start-up to the window shown, Xvfb, median of 9 (ms)"] = (statistics.median(shown), "low")
    try:
        data = json.load(open(os.path.join(out, "%s-%d.json" % (side, r))))
    except (OSError, ValueError):
        return f
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration": continue
        name, seen = b["name"], set()
        for key, how, scale, better in COUNTERS:
            if key in b and how not in seen:
                seen.add(how)
                f["%s, %s" % (name, how)] = (b[key] * scale, better)
        if not seen and "real_time" in b:
            f["%s, time (us)" % name] = (b["real_time"] * SCALE.get(b.get("time_unit", "ns"), 1e-3), "low")
    return f

runs = {s: [figures(s, r) for r in range(1, rounds + 1)] for s in ("old", "new")}
names = []
for f in runs["new"] + runs["old"]:
    names += [n for n in f if n not in names]

def median(side, n):
    v = [f[n][0] for f in runs[side] if n in f]
    return statistics.median(v) if v else None

def text(v):
    return "-" if v is None else ("%.4g" % v)

print("Old: %s; new: this tree. Medians over %d rounds, the two taking turns; new over old below 1 is better for"
      " times, above 1 for frames/s." % (short, rounds))
print()
print("| Measure | old | new | new / old |")
print("|---|---|---|---|")
for n in names:
    o, w = median("old", n), median("new", n)
    ratio = "%.3f" % (w / o) if o and w is not None else "-"
    print("| %s | %s | %s | %s |" % (n, text(o), text(w), ratio))
EOF
cat "$build/compare-$short.md"
echo >&2
echo "the old service for bench/run_all.sh: OLD_SERVER_BIN=$old_build/server/tollix-server" >&2
