#!/usr/bin/env bash
# CPU per stored upload, upload rate and p99: wrk -t4 -c32 sending distinct results to a fresh database of
# SEED_COUNT results. With OLD_BIN set, that binary runs in turn with the new one (ROUNDS rounds each, interleaved),
# so both meet the same load from the rest of the machine.
#
# usage: bench/server/upload_cpu.sh path/to/tollix-server   (OLD_BIN=path/to/old/tollix-server, ROUNDS=2, DURATION=10s)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wrk_figures.sh
. "$here/wrk_figures.sh"
new_bin=$1
old_bin=${OLD_BIN:-}
rounds=${ROUNDS:-2}
duration=${DURATION:-10s}
seed_count=${SEED_COUNT:-100000}
key=tollix-dev-check-key

work=$(mktemp -d "${TMPDIR:-/tmp}/tollix-upload-XXXXXX")
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2> /dev/null && wait "$server_pid" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$new_bin" seed --db "$work/seed.db" --count "$seed_count" > /dev/null
python3 "$here/make_bodies.py" 600000 "$key" "$work/bodies.txt" "$new_bin"
hz=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# run LABEL BIN: one round; prints "LABEL rate p99 us_per_upload".
run() {
  local label=$1 bin=$2 port t0 t1 stored
  cp "$work/seed.db" "$work/run.db"
  TOLLIX_CHECK_KEY="$key" "$bin" --port 0 --db "$work/run.db" --rate-limit 1000000000 --dev \
    --connections-per-address 10000 2> "$work/server.log" &
  server_pid=$!
  port=$(port_of "$work/server.log")
  t0=$(cpu_ticks "$server_pid")
  local report
  report=$(TOLLIX_BENCH_NODES="127.0.0.1:$port" TOLLIX_BENCH_BODIES="$work/bodies.txt" TOLLIX_BENCH_THREADS=4 \
    wrk -t4 -c32 -d"$duration" --latency -s "$here/nodes.lua" "http://127.0.0.1:$port")
  wrk_figures "$report"
  t1=$(cpu_ticks "$server_pid")
  kill "$server_pid"
  wait "$server_pid" 2> /dev/null || true
  server_pid=""
  stored=$(grep -c 'route=/tollix/savescores.php status=200 ' "$work/server.log" || true)
  awk -v l="$label" -v r="$good_rate" -v p="$p99_ms" -v a="$t0" -v b="$t1" -v hz="$hz" -v n="$stored" \
    'BEGIN { printf "%-8s %10s %10s %12.1f\n", l, r, p, (n > 0 ? 1e6 * (b - a) / hz / n : 0) }'
  rm -f "$work/run.db" "$work/run.db-wal" "$work/run.db-shm"
}

printf "%-8s %10s %10s %12s\n" binary "uploads/s" "p99 (ms)" "CPU us/upload"
for _ in $(seq 1 "$rounds"); do
  [ -n "$old_bin" ] && run old "$old_bin"
  run new "$new_bin"
done
