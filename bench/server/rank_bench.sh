#!/usr/bin/env bash
# rank.php and the fetches by span at many stored results: the service on an SQLite file seeded with made-up
# results spread over 30 days (kept in the build folder between runs, never in the repository), wrk against it
# on loopback. Prints "NAME: RATE/s p99 MS ms" lines and the service's memory.
#
# usage: bench/server/rank_bench.sh SERVER_BIN OUT_DIR    RANK_ROWS (10000000), RANK_SECONDS (10) to change
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$1
dir=$2
rows=${RANK_ROWS:-10000000}
secs=${RANK_SECONDS:-10}
mkdir -p "$dir"
# shellcheck source=wrk_figures.sh
source "$here/wrk_figures.sh"

db=$dir/rank-$rows.db
if [ ! -s "$db.done" ]; then
  rm -f "$db" "$db-wal" "$db-shm"
  start=$(date +%s.%N)
  "$bin" seed --db "$db" --count "$rows" > "$dir/rank-seed.log"
  echo "$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", b - a }')" > "$db.done"
fi
echo "seeding $rows results: $(cat "$db.done") s"

log=$dir/rank-server.log
start=$(date +%s.%N)
"$bin" --port 0 --db "$db" --dev --rate-limit 0 --access-log off --deletion-log "$dir/rank.deletions" \
  > /dev/null 2> "$log" &
pid=$!
trap 'kill $pid 2> /dev/null || true' EXIT
port=""
for _ in $(seq 1 1200); do
  port=$(grep -o 'listening on 127.0.0.1:[0-9]*' "$log" | head -1 | cut -d: -f2 || true)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the service did not start" >&2; tail -5 "$log" >&2; exit 1; }
echo "start-up with every result read: $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"

lua=$dir/rank.lua
cat > "$lua" <<'LUA'
-- Random tables and scores; SPAN picks one span, else each request takes any.
local spans = {"day", "week", "all"}
local fixed = os.getenv("SPAN")
local path = os.getenv("TARGET") or "rank"
math.randomseed(7)
request = function()
  local tb = math.random(0, 2)
  local span = fixed or spans[math.random(1, 3)]
  if path == "fetch" then
    return wrk.format("GET", "/tollix/getscores.php?tb=" .. tb .. "&span=" .. span)
  end
  return wrk.format("GET", "/tollix/rank.php?tb=" .. tb .. "&span=" .. span .. "&score=" .. math.random(0, 100000))
end
LUA

measure() {
  local name=$1 target=$2 span=$3 out
  out=$(TARGET=$target SPAN=$span wrk -t4 -c32 -d"${secs}s" --latency -s "$lua" "http://127.0.0.1:$port" 2>&1)
  wrk_figures "$out"
  echo "$name: $good_rate/s p99 $p99_ms ms"
}
wrk -t2 -c8 -d2s -s "$lua" "http://127.0.0.1:$port" > /dev/null 2>&1 || true  # warm the caches
measure "rank, mixed spans" rank ""
measure "rank, day" rank day
measure "rank, week" rank week
measure "rank, all time" rank all
measure "fetch, day" fetch day
measure "fetch, week" fetch week
measure "fetch, all time" fetch all
echo "service resident (MB): $(awk '/VmRSS/ {printf "%.0f", $2 / 1024}' /proc/$pid/status)"
echo "service peak resident (MB): $(awk '/VmHWM/ {printf "%.0f", $2 / 1024}' /proc/$pid/status)"
kill $pid
wait $pid 2> /dev/null || true
trap - EXIT
