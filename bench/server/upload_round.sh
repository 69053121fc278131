# Sourced by the upload benchmarks after wrk_figures.sh: one timed round of uploads against a fresh service.

# upload_work NAME: $work, a new temporary folder named after NAME, removed at exit with the service of a round
# that was cut short.
upload_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX")
  server_pid=""
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2> /dev/null && wait "$server_pid" 2> /dev/null; rm -rf "$work"' EXIT
}

# upload_round BIN DB BODIES: the service BIN on database DB (a file the round may change; its log beside it as
# DB.log) under wrk -t4 -c32 for $duration, sending the upload bodies in BODIES (nodes.lua) under the check key $key.
# Sets good_rate and p99_ms (see wrk_figures), stored (uploads answered 200) and cpu_us (the service's CPU time per
# stored upload). server_pid names the service while it runs, for the caller's clean-up.
upload_round() {
  local log=$2.log port t0 t1 report
  TOLLIX_CHECK_KEY="$key" "$1" --port 0 --db "$2" --rate-limit 1000000000 --dev --connections-per-address 10000 \
    2> "$log" &
  server_pid=$!
  port=$(port_of "$log")
  t0=$(awk '{print $14 + $15}' "/proc/$server_pid/stat")
  report=$(TOLLIX_BENCH_NODES="127.0.0.1:$port" TOLLIX_BENCH_BODIES="$3" TOLLIX_BENCH_THREADS=4 \
    wrk -t4 -c32 -d"$duration" --latency -s "$(dirname "${BASH_SOURCE[0]}")/nodes.lua" "http://127.0.0.1:$port")
  wrk_figures "$report"
  t1=$(awk '{print $14 + $15}' "/proc/$server_pid/stat")
  kill "$server_pid"
  wait "$server_pid" 2> /dev/null || true
  server_pid=""
  stored=$(grep -c 'route=/tollix/savescores.php status=200 ' "$log" || true)
  cpu_us=$(awk -v a="$t0" -v b="$t1" -v hz="$(getconf CLK_TCK)" -v n="$stored" \
    'BEGIN { printf "%.1f", (n > 0 ? 1e6 * (b - a) / hz / n : 0) }')
}
