#!/usr/bin/env bash
# Load test of tollix-server: 1,000,000 stored results, wrk with 4 threads and
# 32 keep-alive connections on loopback; prints rates, p99 latencies and memory,
# then other players' fetches while one address floods the service with idle
# connections, and the upload rate limiter's memory at its bound.
#
# usage: bench/server/run_bench.sh [path/to/tollix-server]
#   DURATION=10s     length of each wrk run
#   SEED_COUNT=1000000
#   IDLE=2500 SLOW=2500   connections held open during the last wrk run
#   FLOOD=10000           idle connections from one address in the flood
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wrk_figures.sh
. "$here/wrk_figures.sh"
bin=${1:-${TOLLIX_SERVER_BIN:-build/server/tollix-server}}
duration=${DURATION:-10s}
seed_count=${SEED_COUNT:-1000000}
idle=${IDLE:-2500}
slow=${SLOW:-2500}
flood=${FLOOD:-10000}
key=${TOLLIX_CHECK_KEY:-tollix-dev-check-key}

for tool in wrk python3; do
  command -v "$tool" > /dev/null || { echo "run_bench: $tool is needed (apt-get install $tool)" >&2; exit 1; }
done
[ -x "$bin" ] || { echo "run_bench: no server binary at $bin" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tollix-bench-XXXXXX")
server_pid=""
holder_pid=""
flood_pid=""
cleanup() {
  [ -n "$holder_pid" ] && kill "$holder_pid" 2> /dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2> /dev/null && wait "$server_pid" 2> /dev/null || true
  [ -n "$flood_pid" ] && kill "$flood_pid" 2> /dev/null && wait "$flood_pid" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Runs wrk; sets rate (answers/s), good_rate (2xx answers/s), p99_ms.
run_wrk() {
  local out
  out=$(wrk -t4 -c32 -d"$duration" --latency "$@")
  echo "$out" > "$work/wrk-last.txt"
  wrk_figures "$out"
}

load_before=$(cut -d' ' -f1 /proc/loadavg)
echo "seeding $seed_count results..."
start=$(date +%s.%N)
"$bin" seed --db "$work/bench.db" --count "$seed_count" > /dev/null
seed_secs=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN {printf "%.1f", b - a}')
# More bodies than a run sends: a result sent twice would be stored once.
python3 "$here/make_bodies.py" 400000 "$key" "$work/bodies.txt" "$bin"

# wrk and the held connections all come from 127.0.0.1: its share is the whole cap.
TOLLIX_CHECK_KEY="$key" "$bin" --port 0 --db "$work/bench.db" --rate-limit 1000000000 --dev \
  --connections-per-address 10000 \
  2> "$work/server.log" &
server_pid=$!
port=$(port_of "$work/server.log")
[ -n "$port" ] || { echo "run_bench: server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
base="http://127.0.0.1:$port"

echo "fetches ($duration)..."
run_wrk "$base/tollix/getscores.php?tb=0"
fetch_rate=$rate fetch_p99=$p99_ms fetch_errors=$errors

echo "web page of the tables ($duration)..."
run_wrk "$base/tollix/"
page_rate=$rate page_p99=$p99_ms page_errors=$errors

echo "uploads ($duration)..."
stored_before=$(grep -c 'route=/tollix/savescores.php status=200 ' "$work/server.log" || true)
TOLLIX_BENCH_NODES="127.0.0.1:$port" TOLLIX_BENCH_BODIES="$work/bodies.txt" TOLLIX_BENCH_THREADS=4 \
  run_wrk -s "$here/nodes.lua" "$base"
upload_rate=$good_rate upload_p99=$p99_ms upload_errors=$errors
stored=$(( $(grep -c 'route=/tollix/savescores.php status=200 ' "$work/server.log" || true) - stored_before ))

echo "fetches with $idle idle and $slow slow connections held open ($duration)..."
python3 "$here/hold_connections.py" "$port" "$idle" "$slow" > /dev/null &
holder_pid=$!
sleep 3
held=$(ls "/proc/$server_pid/fd" | wc -l)
run_wrk "$base/tollix/getscores.php?tb=1"
held_rate=$rate held_p99=$p99_ms
kill "$holder_pid" 2> /dev/null || true
holder_pid=""

rss_mb=$(awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$server_pid/status")

# A service with its default share of connections per address, flooded from 127.0.0.1.
echo "fetches from other addresses while $flood idle connections come from one..."
TOLLIX_CHECK_KEY="$key" "$bin" --port 0 --db "$work/flood.db" --dev 2> "$work/flood.log" &
flood_pid=$!
flood_port=$(port_of "$work/flood.log")
flood_answered=$(python3 "$here/share_flood.py" "$flood_port" "$flood" 1000 | grep -o '([0-9.]*%)' | tr -d '()%' || true)
kill "$flood_pid" 2> /dev/null && wait "$flood_pid" 2> /dev/null || true
flood_pid=""

limiter_mb="" limiter_wide_mb=""
limiter_bin=$(dirname "$bin")/tollix_server_bench
if [ -x "$limiter_bin" ]; then
  echo "rate limiter memory..."
  "$limiter_bin" > "$work/limiter.txt" 2>&1 || true
  limiter_mb=$(awk '/BM_RateLimiterMemory\/65536\// { sub(/.*heap_mb=/, ""); printf "%.1f", $1 }' "$work/limiter.txt")
  limiter_wide_mb=$(awk '/BM_RateLimiterMemory\/1000000\// { sub(/.*heap_mb=/, ""); printf "%.1f", $1 }' "$work/limiter.txt")
fi

verdict() { awk -v v="$1" -v t="$2" -v op="$3" 'BEGIN { ok = (op == ">=") ? (v >= t) : (v < t); print ok ? "ok" : "MISSED" }'; }
echo
echo "tollix-server benchmark: $seed_count stored results (seeded in ${seed_secs}s), wrk -t4 -c32, $duration each"
printf "%-44s %12s   %-12s %s\n" "measure" "value" "target" ""
printf "%-44s %12s   %-12s %s\n" "fetches per second" "$fetch_rate" ">= 20000" "$(verdict "$fetch_rate" 20000 '>=')"
printf "%-44s %12s   %-12s %s\n" "fetch p99 (ms)" "$fetch_p99" "< 5" "$(verdict "$fetch_p99" 5 '<')"
printf "%-44s %12s   %-12s %s\n" "web page fetches per second" "$page_rate" ">= 20000" "$(verdict "$page_rate" 20000 '>=')"
printf "%-44s %12s   %-12s %s\n" "web page p99 (ms)" "$page_p99" "< 5" "$(verdict "$page_p99" 5 '<')"
printf "%-44s %12s   %-12s %s\n" "accepted uploads per second" "$upload_rate" ">= 2000" "$(verdict "$upload_rate" 2000 '>=')"
printf "%-44s %12s   %-12s %s\n" "upload p99 (ms)" "$upload_p99" "< 50" "$(verdict "$upload_p99" 50 '<')"
printf "%-44s %12s   %-12s %s\n" "fetches/s, $((idle + slow)) idle+slow conns open" "$held_rate" ">= 20000" "$(verdict "$held_rate" 20000 '>=')"
printf "%-44s %12s   %-12s %s\n" "fetch p99 (ms), idle+slow conns open" "$held_p99" "< 5" "$(verdict "$held_p99" 5 '<')"
printf "%-44s %12s   %-12s %s\n" "server peak RSS (MB)" "$rss_mb" "< 100" "$(verdict "$rss_mb" 100 '<')"
printf "%-44s %12s   %-12s %s\n" "others' fetches answered in a flood (%)" "$flood_answered" ">= 99" "$(verdict "${flood_answered:-0}" 99 '>=')"
printf "%-44s %12s   %-12s %s\n" "rate limiter at its bound (MB)" "$limiter_mb" "< 32" "$(verdict "${limiter_mb:-999}" 32 '<')"
printf "%-44s %12s   %-12s %s\n" "rate limiter, 1,000,000 addresses (MB)" "$limiter_wide_mb" "< 32" "$(verdict "${limiter_wide_mb:-999}" 32 '<')"
echo "(uploads stored: $stored; server descriptors while held: $held;" \
  "load average $load_before before, $(cut -d' ' -f1 /proc/loadavg) after, on $(nproc) cores)"
[ -z "$fetch_errors$page_errors$upload_errors" ] || echo "wrk: $fetch_errors $page_errors $upload_errors"
