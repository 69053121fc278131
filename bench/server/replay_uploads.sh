#!/usr/bin/env bash
# Uploads per second with recorded games against the same service without them: wrk -t4 -c32 sending distinct
# results to a fresh database, first plain ones, then ones each carrying its own 2-minute game, which the service
# plays again before storing. Prints both rates, their ratio and the service's CPU per upload.
#
# usage: bench/server/replay_uploads.sh path/to/tollix-server path/to/tollix_replay_bench   (DURATION=10s, GAMES=12000)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wrk_figures.sh
. "$here/wrk_figures.sh"
bin=$1
maker=$2
duration=${DURATION:-10s}
games=${GAMES:-12000}
key=tollix-dev-check-key

work=$(mktemp -d "${TMPDIR:-/tmp}/tollix-replay-uploads-XXXXXX")
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2> /dev/null && wait "$server_pid" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$here/make_bodies.py" 400000 "$key" "$work/plain.txt" "$bin"
"$maker" --bodies "$games" "$work/replays.txt"
hz=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# run LABEL BODIES: prints "LABEL rate p99 us_per_upload stored".
run() {
  local label=$1 bodies=$2 port t0 t1 stored
  rm -f "$work/run.db"*
  TOLLIX_CHECK_KEY="$key" "$bin" --port 0 --db "$work/run.db" --rate-limit 1000000000 --dev \
    --connections-per-address 10000 2> "$work/server.log" &
  server_pid=$!
  port=$(port_of "$work/server.log")
  t0=$(cpu_ticks "$server_pid")
  local report
  report=$(TOLLIX_BENCH_NODES="127.0.0.1:$port" TOLLIX_BENCH_BODIES="$bodies" TOLLIX_BENCH_THREADS=4 \
    wrk -t4 -c32 -d"$duration" --latency -s "$here/nodes.lua" "http://127.0.0.1:$port")
  wrk_figures "$report"
  t1=$(cpu_ticks "$server_pid")
  kill "$server_pid"
  wait "$server_pid" 2> /dev/null || true
  server_pid=""
  stored=$(grep -c 'route=/tollix/savescores.php status=200 ' "$work/server.log" || true)
  awk -v l="$label" -v r="$good_rate" -v p="$p99_ms" -v a="$t0" -v b="$t1" -v hz="$hz" -v n="$stored" \
    'BEGIN { printf "%s %s %s %.0f %d\n", l, r, p, n ? 1e6 * (b - a) / hz / n : 0, n }'
}

echo "label uploads_per_s p99_ms cpu_us_per_upload answered_200"
plain=$(run plain "$work/plain.txt")
echo "$plain"
with=$(run replays "$work/replays.txt")
echo "$with"
awk -v a="$(echo "$with" | cut -d' ' -f2)" -v b="$(echo "$plain" | cut -d' ' -f2)" \
  'BEGIN { if (b > 0) printf "ratio %.3f\n", a / b }'
grep -c 'replay refused' "$work/server.log" | sed 's/^/refused_by_replay /' || true
