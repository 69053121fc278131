#!/usr/bin/env bash
# Every benchmark of the game and the service on Release binaries, gathered into one table: each figure beside its
# target. Builds in build-release (RELEASE_BUILD to change), prints the table as Markdown and keeps a copy in
# $RELEASE_BUILD/bench-table.md with the raw outputs next to it.
#
# usage: bench/run_all.sh        SKIP_SERVER=1 leaves out the service's load tests (about six minutes),
#                                OLD_SERVER_BIN=path an older tollix-server measured beside this one,
#                                OLD_REV=commit that commit's Release build beside this one: the game's frame and
#                                start-up figures in a second table (bench/compare_with.sh), its service as
#                                OLD_SERVER_BIN unless that is set,
#                                SKIP_IDLE=1 the idle-window measurement (30 s under Xvfb),
#                                SKIP_SOAK=1 the Release soak (SOAK_FRAMES, 1,000,000 by default: about 2 minutes)
#                                SKIP_WEB=1 the browser game in headless Chromium (bench/web_bench.js, about 3 minutes;
#                                WEB_BUILD the browser build, build-web by default)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${RELEASE_BUILD:-$root/build-release}
jobs=${JOBS:-$(nproc)}
out=$build/bench-results
mkdir -p "$out"

echo "building Release binaries in $build ..." >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLLIX_BENCH=ON > "$out/cmake.log" 2>&1
cmake --build "$build" -j "$jobs" --target tollix tollix_bench tollix_soak > "$out/build.log" 2>&1 || {
  tail -30 "$out/build.log" >&2
  exit 1
}
if [ -n "${OLD_REV:-}" ]; then
  echo "the game beside $OLD_REV, taking turns (bench/compare_with.sh) ..." >&2
  RELEASE_BUILD=$build JOBS=$jobs "$root/bench/compare_with.sh" "$OLD_REV" > "$out/compare.md" 2> "$out/compare.log" || {
    tail -30 "$out/compare.log" >&2
    exit 1
  }
  OLD_SERVER_BIN=${OLD_SERVER_BIN:-$(sed -n 's/^the old service for bench\/run_all.sh: OLD_SERVER_BIN=//p' "$out/compare.log")}
fi
have_server=0
if [ -z "${SKIP_SERVER:-}" ] &&
  cmake --build "$build" -j "$jobs" --target tollix-server tollix_server_bench tollix_replay_bench >> "$out/build.log" 2>&1; then
  have_server=1
fi

rows=()
# row MEASURE VALUE OP TARGET: OP is "<", "<=" or ">="; an empty value is a figure that could not be taken.
row() {
  local verdict
  if [ -z "$2" ]; then
    verdict="not measured"
  else
    verdict=$(awk -v v="$2" -v t="$4" -v op="$3" 'BEGIN {
      ok = (op == ">=") ? (v + 0 >= t + 0) : (op == "<=") ? (v + 0 <= t + 0) : (v + 0 < t + 0)
      print ok ? "ok" : "MISSED" }')
  fi
  rows+=("| $1 | ${2:--} | $3 $4 | $verdict |")
}

# Start-up and memory of the real binary.
echo "start-up and memory ..." >&2
"$root/bench/startup.sh" "$build/tollix" > "$out/startup.txt"
startup_ms=$(awk '$1 == "startup_to_first_frame_median" {print $2}' "$out/startup.txt")
rss_600=$(awk '$1 == "peak_rss_600_frames" {print $2}' "$out/startup.txt")
rss_scale2=$(awk '$1 == "peak_rss_900_frames_scale_2" {print $2}' "$out/startup.txt")

# Frame, search and play benchmarks: one program, JSON out.
echo "frame and search benchmarks ..." >&2
"$build/tollix_bench" --benchmark_format=json > "$out/bench.json" 2> "$out/bench.err"
# bench NAME COUNTER...: the first of the counters the benchmark reports ("time_us" is its time per iteration).
bench() {
  python3 - "$out/bench.json" "$@" <<'EOF'
import json, sys
data = json.load(open(sys.argv[1]))
name, counters = sys.argv[2], sys.argv[3:]
scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
for b in data.get("benchmarks", []):
    if name not in (b.get("name", ""), b.get("name", "").split("/")[0]) or b.get("run_type", "iteration") != "iteration":
        continue
    for c in counters:
        if c == "time_us" and "real_time" in b:
            print("%.3g" % (b["real_time"] * scale.get(b.get("time_unit", "ns"), 1e-3)))
            sys.exit(0)
        if c in b:
            print("%.4g" % b[c])
            sys.exit(0)
EOF
}
ms() { [ -n "$1" ] && awk -v v="$1" 'BEGIN { printf "%.3f", v / 1000 }' || true; }

# The main page idle in a window at 60 frames per second: CPU time over 20 s, after the splash. Software all the
# way: the game's own software drawing, and the window's picture shown without OpenGL (under Xvfb that would be
# Mesa's llvmpipe, whose threads would be counted as well). The screen is smaller than the window would like, so the
# picture is also scaled on its way to the window.
# idle SCREEN [GDK_SCALE]: the percentage of a core on an Xvfb screen of that size.
idle() {
  local store cpu
  store=$(mktemp -d)
  cpu=$(GDK_SCALE=${2:-} SDL_AUDIODRIVER=dummy SDL_FRAMEBUFFER_ACCELERATION=0 xvfb-run -a -s "-screen 0 $1x24" bash -c '
    "$0" --storage "$1" > /dev/null 2>&1 & pid=$!
    sleep 8
    t0=$(awk "{print \$14 + \$15}" /proc/$pid/stat)
    sleep 20
    t1=$(awk "{print \$14 + \$15}" /proc/$pid/stat)
    kill $pid; wait $pid 2> /dev/null || true
    awk -v a="$t0" -v b="$t1" -v hz="$(getconf CLK_TCK)" "BEGIN { printf \"%.1f\", 100 * (b - a) / hz / 20 }"
  ' "$build/tollix" "$store" || true)
  rm -rf "$store"
  echo "$cpu"
}
idle_cpu="" idle_dense_cpu=""
if [ -z "${SKIP_IDLE:-}" ] && command -v xvfb-run > /dev/null; then
  echo "idle main page in a window under Xvfb (2 x 30 s) ..." >&2
  idle_cpu=$(idle 1280x1024)
  # At twice the density the window is 1280 x 1920 and the picture is drawn at that size.
  idle_dense_cpu=$(idle 1600x2400 2)
fi

# The first picture in a window: from the program's start to its first drawing into its window, as the X server
# sees it, over 15 starts against one Xvfb (kept from resetting between starts, as a desktop's server would be).
# Audio as the program finds it: on this machine no sound device, which the program must not wait for.
window_ms="" window_player_ms=""
median_of() {
  awk '$1 == "window_shown_ms" { print $2 }' "$1" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
if command -v xvfb-run > /dev/null && cc -O2 -o "$build/window_probe" "$root/bench/window_probe.c" -lX11 -lXdamage \
  2> "$out/window_probe.log"; then
  echo "first window under Xvfb (15 starts) ..." >&2
  store=$(mktemp -d)
  "$build/tollix" --headless --quiet --frames 5 --storage "$store" > /dev/null 2>&1  # the first start writes the settings
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$build/window_probe" 15 "$build/tollix" --quiet --storage "$store" \
    > "$out/window.txt" 2>> "$out/window_probe.log" || true
  rm -rf "$store"
  window_ms=$(median_of "$out/window.txt")
  # Run as root (as CI and this script are), libX11 keeps no cache of the keyboard's compose table and parses it
  # at every start; a player is never root. So the same starts again as an unprivileged user (nobody), the
  # server's cookie made readable to it for this one run.
  if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null; then
    store=$(mktemp -d)
    chown nobody "$store"
    chmod 755 "$store"  # the cookie's folder too: xvfb-run's own is private to root
    as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    "${as_player[@]}" "$build/tollix" --headless --quiet --frames 5 --storage "$store" > /dev/null 2>&1
    xvfb-run -a -f "$store/Xauthority" -s "-screen 0 1280x1024x24 -noreset" \
      sh -c 'chmod 644 "$XAUTHORITY" && exec "$@"' probe "$build/window_probe" 15 "${as_player[@]}" "$build/tollix" --quiet --storage "$store" \
      > "$out/window_player.txt" 2>> "$out/window_probe.log" || true
    rm -rf "$store"
    window_player_ms=$(median_of "$out/window_player.txt")
  fi
fi

# A long Release soak: seeded random play over every page and mode, the program started afresh every 50,000
# frames, resident memory reported every 100,000 frames. Flat means the later reports stay near the one at
# 100,000, once every page and cache has been through its first fill.
soak_peak="" soak_growth="" soak_fps="" soak_faults="" soak2_peak=""
if [ -z "${SKIP_SOAK:-}" ]; then
  soak_frames=${SOAK_FRAMES:-1000000}
  echo "Release soak of $soak_frames frames ..." >&2
  "$build/tests/soak/tollix_soak" --frames "$soak_frames" --seed 1 --report-every 100000 > "$out/soak.txt" 2>&1 || true
  soak_peak=$(awk '/^tollix_soak:/ { for (i = 1; i < NF; ++i) if ($i == "RSS") print $(i + 1) }' "$out/soak.txt")
  soak_growth=$(awk '/^frame [0-9]+:/ {
      n = $2 + 0; for (i = 1; i < NF; ++i) if ($i == "resident") r = $(i + 1) + 0
      if (n == 100000) base = r; else if (n > 100000 && r > top) top = r }
    END { if (base > 0) printf "%.1f", 100 * ((top > base ? top : base) - base) / base }' "$out/soak.txt")
  soak_fps=$(sed -n 's/^tollix_soak:.*(\([0-9.]*\) frames\/s).*/\1/p' "$out/soak.txt")
  soak_faults=$(sed -n 's/^page faults: [0-9]*, \([0-9.]*\) per 1,000 frames.*/\1/p' "$out/soak.txt")
  # At pixel scale 2 (a 1280 x 1920 picture) the budget and every picture are larger.
  echo "Release soak of 200,000 frames at pixel scale 2 ..." >&2
  "$build/tests/soak/tollix_soak" --frames 200000 --seed 1 --pixel-scale 2 > "$out/soak_scale2.txt" 2>&1 || true
  soak2_peak=$(awk '/^tollix_soak:/ { for (i = 1; i < NF; ++i) if ($i == "RSS") print $(i + 1) }' "$out/soak_scale2.txt")
fi

# The service under wrk: 1,000,000 stored results, 4 threads, 32 connections.
if [ "$have_server" = 1 ] && [ -x "$root/bench/server/run_bench.sh" ]; then
  echo "service load test ..." >&2
  "$root/bench/server/run_bench.sh" "$build/server/tollix-server" > "$out/server.txt" 2>&1 || true
fi
# The stores side by side: SQLite, one and three PostgreSQL nodes under the same wrk load.
if [ "$have_server" = 1 ] && [ -x "$root/bench/server/run_stores_bench.sh" ]; then
  echo "stores load test ..." >&2
  "$root/bench/server/run_stores_bench.sh" "$build/server/tollix-server" > "$out/stores.txt" 2>&1 || true
fi
# The request log's cost, the service against nginx-light on the same bytes, and the CPU an upload costs. With
# OLD_SERVER_BIN (an older tollix-server, built from an earlier commit) that binary runs in the same rounds.
if [ "$have_server" = 1 ]; then
  echo "request log and nginx comparison ..." >&2
  # Many short rounds: the other work on the machine moves a round's figures by more than the log costs.
  OLD_BIN=${OLD_SERVER_BIN:-} ROUNDS=7 DURATION=3s "$root/bench/server/log_cost.sh" "$build/server/tollix-server" \
    > "$out/log_cost.txt" 2>&1 || true
  echo "upload CPU ..." >&2
  OLD_BIN=${OLD_SERVER_BIN:-} "$root/bench/server/upload_cpu.sh" "$build/server/tollix-server" > "$out/upload_cpu.txt" 2>&1 || true
fi
# rank.php and the fetches by span at 10,000,000 stored results (seeded once into the build folder).
if [ "$have_server" = 1 ] && [ -x "$root/bench/server/rank_bench.sh" ]; then
  echo "rank at 10,000,000 results (seeding takes minutes the first time) ..." >&2
  "$root/bench/server/rank_bench.sh" "$build/server/tollix-server" "$build/rank" > "$out/rank.txt" 2>&1 || true
fi
# rank NAME FIELD: field 1 (answers/s) or 2 (p99 ms) of a rank script's line "NAME: R/s p99 MS ms".
rank() {
  [ -f "$out/rank.txt" ] || return 0
  awk -v n="$1: " -v f="$2" 'index($0, n) == 1 { split(substr($0, length(n) + 1), v, " "); print (f == 1) ? v[1] + 0 : v[3]; exit }' \
    "$out/rank.txt"
}

# log_cost SETUP COLUMN: column 2 (fetches/s) or 3 (CPU us per fetch) of a set-up's row.
if [ "$have_server" = 1 ]; then
  echo "recorded games: verification CPU, uploads with them against without ..." >&2
  "$build/tests/replay/tollix_replay_bench" --benchmark_format=json > "$out/replay_bench.json" 2> "$out/replay_bench.err" || true
  "$root/bench/server/replay_uploads.sh" "$build/server/tollix-server" "$build/tests/replay/tollix_replay_bench" \
    > "$out/replay_uploads.txt" 2>&1 || true
fi
replay_cpu() {
  [ -f "$out/replay_bench.json" ] && python3 -c '
import json, sys
for b in json.load(open(sys.argv[1])).get("benchmarks", []):
    if b.get("name", "").startswith(sys.argv[2]): print("%.1f" % b["cpu_ms"]); break' "$out/replay_bench.json" "$1" || true
}
replay_uploads() { [ -f "$out/replay_uploads.txt" ] && awk -v l="$1" -v c="$2" '$1 == l { print $c; exit }' "$out/replay_uploads.txt" || true; }
log_cost() { [ -f "$out/log_cost.txt" ] && awk -v s="$1" -v c="$2" '$1 == s { print $c; exit }' "$out/log_cost.txt" || true; }
# The browser game's files against nginx-light on the same folder, the game's first visit and starts in headless
# Chromium, and what one Range header of 1,280 ranges costs.
if [ "$have_server" = 1 ]; then
  echo "web files and Range ..." >&2
  "$root/bench/server/web_files_bench.sh" "$build/server/tollix-server" > "$out/web_files.txt" 2>&1 || true
  python3 "$root/bench/server/range_flood.py" "$build/server/tollix-server" > "$out/range_flood.txt" 2>&1 || true
fi
# The browser game as a phone runs it (bench/web_bench.js): ten minutes of game time, two and a half of wall time.
web_build=${WEB_BUILD:-$root/build-web}
if [ -z "${SKIP_WEB:-}" ] && [ -f "$web_build/tollix.js" ] && command -v node >/dev/null; then
  echo "browser game in headless Chromium ..." >&2
  node "$root/bench/web_bench.js" "$web_build" 10 > "$out/web_bench.txt" 2>&1 || true
fi
web() { [ -f "$out/web_bench.txt" ] && awk -v n="$1" '$1 == n { print $2; exit }' "$out/web_bench.txt" || true; }
# webfile FILE COLUMN: column 2 (service/s), 3 (p99 ms) or 6 (over nginx) of that file's row.
webfile() { [ -f "$out/web_files.txt" ] && awk -v f="$1" -v c="$2" '$1 == f { print $c; exit }' "$out/web_files.txt" || true; }
# figure FILE PATTERN: the first number after PATTERN in FILE.
figure() { [ -f "$out/$1" ] && sed -n "s/.*$2 \([0-9.]*\).*/\1/p" "$out/$1" | head -1 || true; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a != "" && b > 0) printf "%.3f", a / b }'; }
# upload BINARY COLUMN: the median over the rounds of column 2 (uploads/s), 3 (p99 ms) or 4 (CPU us per upload).
upload() {
  [ -f "$out/upload_cpu.txt" ] || return 0
  awk -v b="$1" -v c="$2" '$1 == b { v[++n] = $c }
    END { if (!n) exit; for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
          print (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }' "$out/upload_cpu.txt"
}

# stores SETUP COLUMN: column 1 (fetches/s) to 4 (upload p99) of the stores script's row for SETUP (the label
# padded with blanks, unlike the progress lines "SETUP: ...").
stores() {
  [ -f "$out/stores.txt" ] || return 0
  awk -v l="$1  " -v c="$2" 'index($0, l) == 1 { split(substr($0, 23), f, " "); print f[c]; exit }' "$out/stores.txt"
}
stores_fetch_ratio=$(awk -v a="$(stores "PostgreSQL, 3 nodes" 1)" -v b="$(stores "PostgreSQL, 1 node" 1)" \
  'BEGIN { if (a != "" && b > 0) printf "%.2f", a / b }')

# server LABEL: the value column of the service script's row that starts with LABEL.
server() {
  [ -f "$out/server.txt" ] || return 0
  awk -v l="$1" 'index($0, l) == 1 { print substr($0, 46, 12) + 0; exit }' "$out/server.txt"
}

row "Start-up to first frame, headless, median (ms)" "$startup_ms" "<" 150
row "Start-up to the window shown, Xvfb, run as root, median of 15 (ms)" "$window_ms" "<" 47
row "Start-up to the window shown, Xvfb, run as a player (not root), median of 15 (ms)" "$window_player_ms" "<" 47
row "Peak RSS, headless run of 600 frames (MB)" "$rss_600" "<" 60
row "Splash frame, median (ms)" "$(ms "$(bench BM_SplashFrame median_us p50_us)")" "<" 1
row "Splash frame, heap allocations per frame" "$(bench BM_SplashFrame allocs_per_frame)" "<=" 0
row "Main page frame, median (ms)" "$(ms "$(bench BM_MenuMainFrame median_us p50_us)")" "<" 2
row "Main page frame drawn whole, median (ms)" "$(ms "$(bench BM_MenuMainFrame whole_median_us)")" "<" 2
row "Main page frame, heap allocations per frame" "$(bench BM_MenuMainFrame allocs_per_frame)" "<=" 0
row "Main page frame at pixel scale 2, median (ms)" "$(ms "$(bench BM_MenuMainFrameAtScale2 median_us)")" "<" 2
row "Main page frame at pixel scale 2 drawn whole, median (ms)" "$(ms "$(bench BM_MenuMainFrameAtScale2 whole_median_us)")" "<" 4
row "Main page frame at pixel scale 2, heap allocations per frame" "$(bench BM_MenuMainFrameAtScale2 allocs_per_frame)" "<=" 0
row "Settings page frame, median (ms)" "$(ms "$(bench BM_MenuSettingsFrame median_us p50_us)")" "<" 2
row "Settings page frame drawn whole, median (ms)" "$(ms "$(bench BM_MenuSettingsFrame whole_median_us)")" "<" 2
row "Settings page frame, heap allocations per frame" "$(bench BM_MenuSettingsFrame allocs_per_frame)" "<=" 0
row "Main page idle in a window at 60 fps, Xvfb (% of a core)" "$idle_cpu" "<" 10
row "Main page idle in a 1280 x 1920 window at 60 fps, Xvfb (% of a core)" "$idle_dense_cpu" "<" 10
row "Release soak of ${soak_frames:-0} frames, peak RSS (MB)" "$soak_peak" "<=" 60
row "Release soak, highest resident after frame 100,000 above its report there (%)" "$soak_growth" "<=" 10
row "Release soak, page faults per 1,000 frames" "$soak_faults" "<=" 340
row "Release soak, frames per second" "$soak_fps" ">=" 22000
row "Release soak of 200,000 frames at pixel scale 2, peak RSS (MB)" "$soak2_peak" "<=" 100
row "Peak RSS, headless main page at pixel scale 2, 900 frames (MB)" "$rss_scale2" "<=" 100
row "Play disc zoom into the playing field, frame median (ms)" "$(ms "$(bench BM_PlayDiscZoom median_us)")" "<" 16.7
row "Play disc zoom at pixel scale 2, frame median (ms)" "$(ms "$(bench BM_PlayDiscZoomAtScale2 median_us)")" "<" 16.7
row "Play disc zoom at pixel scale 2, slowest frame (ms)" "$(ms "$(bench BM_PlayDiscZoomAtScale2 max_us)")" "<" 8
resample_scalar=$(bench BM_ResampleZoom/0 time_us)
resample_vector=$(bench BM_ResampleZoom/1 time_us)
row "Resampling a 400 px disc onto 1280 px, vector rows (ms)" "$(ms "$resample_vector")" "<" 2.5
row "Resampling a 400 px disc onto 1280 px, vector rows against scalar rows (times faster)" \
  "$(awk -v s="$resample_scalar" -v v="$resample_vector" 'BEGIN { if (v > 0) printf "%.2f", s / v }')" ">=" 3
# The search figures are means over many runs: timings lean to slow outliers, so the median sits at or under it.
row "Hint search, full board, mean (us)" "$(bench BM_SearchFullBoard time_us)" "<" 20
row "Hint search, full board, heap allocations" "$(bench BM_SearchFullBoard allocs_per_search)" "<=" 0
row "Hint search, many free low values, mean (us)" "$(bench BM_SearchManyFreeLowValues time_us)" "<" 20
row "Hint search, many free low values, heap allocations" "$(bench BM_SearchManyFreeLowValues allocs_per_search)" "<=" 0
row "Playing field frame, median (ms)" "$(ms "$(bench BM_PlayingFieldFrame p50_us median_us)")" "<" 2
row "Playing field frame, 95th percentile (ms)" "$(ms "$(bench BM_PlayingFieldFrame p95_us)")" "<" 4
row "Playing field frame drawn whole, median (ms)" "$(ms "$(bench BM_PlayingFieldFrame whole_median_us)")" "<" 2
row "Playing field frame drawn whole, 95th percentile (ms)" "$(ms "$(bench BM_PlayingFieldFrame whole_p95_us)")" "<" 4
row "Playing field frame, heap allocations per frame" "$(bench BM_PlayingFieldFrame allocs_per_frame)" "<=" 0
row "Simulated play without drawing (frames/s)" "$(bench BM_SimulatedPlay frames_per_s)" ">=" 20000
row "Score page frame while scrolling, median (ms)" "$(ms "$(bench BM_ScorePageScrolling median_us p50_us)")" "<" 2
row "Service: fetches per second" "$(server "fetches per second")" ">=" 20000
row "Service: fetch p99 (ms)" "$(server "fetch p99 (ms)")" "<" 5
row "Service: web page of the tables per second" "$(server "web page fetches per second")" ">=" 20000
row "Service: web page p99 (ms)" "$(server "web page p99 (ms)")" "<" 5
row "Service: accepted uploads per second" "$(server "accepted uploads per second")" ">=" 2000
row "Service: upload p99 (ms)" "$(server "upload p99 (ms)")" "<" 50
row "Service: fetches/s with 5,000 idle and slow connections open" "$(server "fetches/s, ")" ">=" 20000
row "Service: fetch p99 with 5,000 idle and slow connections open (ms)" "$(server "fetch p99 (ms), idle")" "<" 5
row "Service: peak RSS (MB)" "$(server "server peak RSS (MB)")" "<" 100
row "Service: other addresses' fetches answered while one holds 10,000 idle connections (%)" \
  "$(server "others' fetches answered")" ">=" 99
row "Service: upload rate limiter at its bound of 65,536 addresses (MB)" "$(server "rate limiter at its bound")" "<" 32
row "Service: upload rate limiter after 1,000,000 IPv6 /64s (MB)" "$(server "rate limiter, 1,000,000")" "<" 32
row "Service: fetches/s with the request log on over off (wrk -t8 -c256)" \
  "$(ratio "$(log_cost log-on 2)" "$(log_cost log-off 2)")" ">=" 0.97
# Each round's log-on and log-off run back to back: the median of their own ratios is steadier than a ratio of medians.
row "Service: CPU per fetch with the request log on over off (median of the rounds)" \
  "$([ -f "$out/log_cost.txt" ] && sed -n 's/^CPU per fetch, log on over log off: .*; \([0-9.]*\) (median of the rounds.*/\1/p' "$out/log_cost.txt")" "<=" 1.03
row "Service: fetches/s over nginx-light's, both logging (same bytes, as many loops as workers)" \
  "$(ratio "$(log_cost log-on 2)" "$(log_cost nginx-log-on 2)")" ">=" 1.05
row "Service: fetches per CPU-second over nginx-light's, both logging" \
  "$(ratio "$(log_cost nginx-log-on 3)" "$(log_cost log-on 3)")" ">=" 1.05
row "Service: fetches/s over nginx-light's, neither logging" "$(ratio "$(log_cost log-off 2)" "$(log_cost nginx-log-off 2)")" ">=" 1.05
row "Service: fetches/s, log on, over the old binary's (OLD_SERVER_BIN)" "$(ratio "$(log_cost log-on 2)" "$(log_cost old-log-on 2)")" ">=" 1
row "Service: CPU per stored upload (us)" "$(upload new 4)" "<=" 63
row "Service: CPU per stored upload over the old binary's (OLD_SERVER_BIN)" "$(ratio "$(upload new 4)" "$(upload old 4)")" "<=" 0.5
row "Service: uploads/s over the old binary's, 32 connections (OLD_SERVER_BIN)" "$(ratio "$(upload new 2)" "$(upload old 2)")" ">=" 1
row "Service: upload p99 over the old binary's (OLD_SERVER_BIN)" "$(ratio "$(upload new 3)" "$(upload old 3)")" "<=" 1
row "Service: replaying a 2-minute recorded game, CPU on one core (ms)" "$(replay_cpu BM_VerifyReplay2Minutes)" "<=" 50
row "Service: replaying a 30-minute recorded game, CPU on one core (ms)" "$(replay_cpu BM_VerifyReplay30Minutes)" "<=" 50
row "Service: uploads/s with 2-minute recorded games over without" "$(replay_uploads ratio 2)" ">=" 0.5
row "Service: the game's wasm file per second over nginx-light's, same folder, 32 connections" "$(webfile wasm 6)" ">=" 0.8
row "Service: the game's wasm file p99 (ms)" "$(webfile wasm 3)" "<" 100
row "Service: the game's page per second over nginx-light's" "$(webfile page 6)" ">=" 0.8
row "Service: the game's page p99 (ms)" "$(webfile page 3)" "<" 20
row "Browser game as a phone: first visit, brotli as served (MB)" "$(web first_visit_mb_compressed)" "<=" 3
row "Browser game as a phone: navigation to the first game frame, cold (ms)" "$(web first_frame_cold_ms)" "<=" 1500
row "Browser game as a phone: navigation to the first game frame, warm, median of 5 (ms)" \
  "$(web first_frame_warm_ms_median)" "<=" 500
row "Browser game at scale 3: main page frame, median (ms)" "$(web main_page_frame_median_ms)" "<=" 4
row "Browser game at scale 3: main page frame, 95th percentile (ms)" "$(web main_page_frame_p95_ms)" "<=" 16.7
row "Browser game at scale 3: playing field frame, median (ms)" "$(web playing_field_frame_median_ms)" "<=" 4
row "Browser game at scale 3: playing field frame, 95th percentile (ms)" "$(web playing_field_frame_p95_ms)" "<=" 16.7
row "Browser game: page memory growth over 10 minutes of play (%)" "$(web memory_growth_pct)" "<=" 5
row "Browser game: first visit through the service (MB downloaded)" "$(figure web_files.txt "first visit:")" "<" 8
row "Browser game: warm start from the worker's copies, median (ms)" "$(figure web_files.txt "median of 5:")" "<" 1000
row "Service: bytes answered to one request of 1,280 ranges for the tables' page" "$(figure range_flood.txt ";")" "<" 100000
row "Service: resident with 20 such requests unread (MB)" "$(figure range_flood.txt "before,")" "<" 50
row "Service: table fetch p95 while 14 clients send such requests (ms)" "$(figure range_flood.txt "repeat it:")" "<" 50
row "Stores: SQLite node, fetches per second" "$(stores "SQLite, 1 node" 1)" ">=" 20000
row "Stores: SQLite node, accepted uploads per second" "$(stores "SQLite, 1 node" 3)" ">=" 2000
row "Stores: PostgreSQL node, fetches per second" "$(stores "PostgreSQL, 1 node" 1)" ">=" 20000
row "Stores: PostgreSQL node, accepted uploads per second" "$(stores "PostgreSQL, 1 node" 3)" ">=" 5000
row "Stores: PostgreSQL node, upload p99 (ms)" "$(stores "PostgreSQL, 1 node" 4)" "<" 50
row "Stores: 3 PostgreSQL nodes, fetches per second" "$(stores "PostgreSQL, 3 nodes" 1)" ">=" 40000
row "Stores: 3 PostgreSQL nodes over 1, fetches" "$stores_fetch_ratio" ">=" 2
row "Stores: 3 PostgreSQL nodes, accepted uploads per second" "$(stores "PostgreSQL, 3 nodes" 3)" ">=" 5000
row "Stores: 3 PostgreSQL nodes, upload p99 (ms)" "$(stores "PostgreSQL, 3 nodes" 4)" "<" 50
row "Rank at 10,000,000 results, mixed spans (requests/s)" "$(rank "rank, mixed spans" 1)" ">=" 50000
row "Rank at 10,000,000 results, mixed spans, p99 (ms)" "$(rank "rank, mixed spans" 2)" "<" 2
for span in day week "all time"; do
  row "Rank at 10,000,000 results, $span (requests/s)" "$(rank "rank, $span" 1)" ">=" 50000
  row "Rank at 10,000,000 results, $span, p99 (ms)" "$(rank "rank, $span" 2)" "<" 2
  row "Fetch of a span at 10,000,000 results, $span (requests/s)" "$(rank "fetch, $span" 1)" ">=" 20000
  row "Fetch of a span at 10,000,000 results, $span, p99 (ms)" "$(rank "fetch, $span" 2)" "<" 5
done
row "Statistics page frame, median (ms)" "$(ms "$(bench BM_StatsPageFrame median_us p50_us)")" "<" 2
row "Statistics page frame drawn whole, median (ms)" "$(ms "$(bench BM_StatsPageFrame whole_median_us)")" "<" 2
row "Statistics page frame, heap allocations per frame" "$(bench BM_StatsPageFrame allocs_per_frame)" "<=" 0

mem_gb=$(awk '/MemTotal/ { printf "%.1f", $2 / 1048576 }' /proc/meminfo)
cpu=$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)
{
  echo "Machine: $(nproc) cores, ${cpu:-unknown CPU}, $mem_gb GB RAM; $(date -u +%Y-%m-%d)."
  echo
  echo "| Measure | Figure | Target | |"
  echo "|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
} | tee "$build/bench-table.md"
if [ -f "$out/compare.md" ]; then
  echo
  cat "$out/compare.md"
fi
