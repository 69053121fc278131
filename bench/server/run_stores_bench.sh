#!/usr/bin/env bash
# The stores side by side under the same wrk load (6 threads, 48 keep-alive connections, loopback): one SQLite
# node, one PostgreSQL node, three PostgreSQL nodes sharing one database with wrk's threads spread over them as a
# proxy would. Each store holds 1,000,000 results; every node gets 2 event loops, standing for a machine of its own.
# Prints fetch and upload rates and p99s, then where the time goes.
#
# usage: bench/server/run_stores_bench.sh [path/to/tollix-server]
#   DURATION=10s  SEED_COUNT=1000000  IO_THREADS=2
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-${TOLLIX_SERVER_BIN:-build/server/tollix-server}}
duration=${DURATION:-10s}
seed_count=${SEED_COUNT:-1000000}
io_threads=${IO_THREADS:-2}
key=${TOLLIX_CHECK_KEY:-tollix-dev-check-key}
# shellcheck source=pg_cluster.sh
. "$here/pg_cluster.sh"
# shellcheck source=wrk_figures.sh
. "$here/wrk_figures.sh"

for tool in wrk python3; do
  command -v "$tool" > /dev/null || { echo "run_stores_bench: $tool is needed (apt-get install $tool)" >&2; exit 1; }
done
[ -x "$bin" ] || { echo "run_stores_bench: no server binary at $bin" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tollix-stores-bench-XXXXXX")
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null && wait "$p" 2> /dev/null || true; done
  pg_stop "$work/pg"
  rm -rf "$work"
}
trap cleanup EXIT

# run_wrk NODES [BODIES]: sets good_rate (2xx answers/s) and p99_ms.
run_wrk() {
  local out
  out=$(TOLLIX_BENCH_NODES="$1" TOLLIX_BENCH_BODIES="${2:-}" TOLLIX_BENCH_THREADS=6 wrk -t6 -c48 -d"$duration" --latency \
    -s "$here/nodes.lua" "http://${1%%,*}")
  echo "$out" >> "$work/wrk.txt"
  wrk_figures "$out"
}

# start_node DB LOG: starts one node, appends "127.0.0.1:PORT" to nodes.
start_node() {
  TOLLIX_CHECK_KEY="$key" "$bin" --port 0 --db "$1" --rate-limit 1000000000 --io-threads "$io_threads" --dev 2> "$2" &
  pids+=($!)
  local port
  port=$(port_of "$2")
  [ -n "$port" ] || { echo "run_stores_bench: node did not start" >&2; cat "$2" >&2; exit 1; }
  nodes=${nodes:+$nodes,}127.0.0.1:$port
}

stop_nodes() {
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null && wait "$p" 2> /dev/null || true; done
  pids=()
  nodes=""
}

# cpu_of PID: user+system seconds so far.
cpu_of() { awk -v hz="$(getconf CLK_TCK)" '{printf "%.2f", ($14 + $15) / hz}' "/proc/$1/stat"; }
# pg_cpu: user+system seconds of the PostgreSQL server and its backends (those still running).
pg_cpu() {
  local total=0 p master
  master=$(head -1 "$work/pg/data/postmaster.pid")
  for p in "$master" $(pgrep -P "$master" 2> /dev/null || true); do
    [ -r "/proc/$p/stat" ] && total=$(awk -v t="$total" -v hz="$(getconf CLK_TCK)" '{printf "%.2f", t + ($14 + $15) / hz}' "/proc/$p/stat")
  done
  echo "$total"
}

# More bodies than a run sends: a result sent twice would be stored once.
python3 "$here/make_bodies.py" 400000 "$key" "$work/bodies.txt" "$bin"
pg_start "$work/pg"
sqlite_db="$work/bench.db"
echo "seeding $seed_count results in each store ..." >&2
start=$(date +%s.%N)
"$bin" seed --db "$sqlite_db" --count "$seed_count" > /dev/null
sqlite_seed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN {printf "%.1f", b - a}')
# The schema comes with the first node's start; seed needs it.
nodes=""
start_node "$pg_uri" "$work/schema.log"
stop_nodes
start=$(date +%s.%N)
"$bin" seed --db "$pg_uri" --count "$seed_count" > /dev/null
pg_seed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN {printf "%.1f", b - a}')

results=()
# measure LABEL DB COUNT
measure() {
  local label=$1 db=$2 count=$3 i
  nodes=""
  for i in $(seq 1 "$count"); do start_node "$db" "$work/$label-$i.log"; done
  echo "$label: fetches ($duration) ..." >&2
  run_wrk "$nodes"
  local fetch_rate=$good_rate fetch_p99=$p99_ms
  local node_cpu_before=0 pg_before p xacts_before
  for p in "${pids[@]}"; do node_cpu_before=$(awk -v a="$node_cpu_before" -v b="$(cpu_of "$p")" 'BEGIN {print a + b}'); done
  pg_before=$(pg_cpu)
  xacts_before=$(commits)
  echo "$label: uploads ($duration) ..." >&2
  run_wrk "$nodes" "$work/bodies.txt"
  local upload_rate=$good_rate upload_p99=$p99_ms node_cpu=0
  for p in "${pids[@]}"; do node_cpu=$(awk -v a="$node_cpu" -v b="$(cpu_of "$p")" 'BEGIN {print a + b}'); done
  node_cpu=$(awk -v a="$node_cpu" -v b="$node_cpu_before" 'BEGIN {printf "%.1f", a - b}')
  local db_cpu
  db_cpu=$(awk -v a="$(pg_cpu)" -v b="$pg_before" 'BEGIN {printf "%.1f", a - b}')
  local per_upload=-
  if [ "$db" = "$pg_uri" ]; then
    per_upload=$(awk -v a="$(commits)" -v b="$xacts_before" -v r="$upload_rate" -v d="${duration%s}" \
      'BEGIN {printf "%.3f", (a - b) / (r * d)}')
  else
    db_cpu=-
  fi
  results+=("$label|$fetch_rate|$fetch_p99|$upload_rate|$upload_p99|$node_cpu|$db_cpu|$per_upload")
  stop_nodes
}

# commits: transactions committed in the benchmark's database so far.
commits() { psql "$pg_uri" -At -c "SELECT xact_commit FROM pg_stat_database WHERE datname = 'postgres'"; }

measure "SQLite, 1 node" "$sqlite_db" 1
measure "PostgreSQL, 1 node" "$pg_uri" 1
measure "PostgreSQL, 3 nodes" "$pg_uri" 3

# What a rate limit counted in the database would cost: one statement per upload attempt, the same 48 clients.
echo "rate limit counted in the database ($duration) ..." >&2
psql "$pg_uri" -q -c "CREATE UNLOGGED TABLE rate_counts (address text, second bigint, n integer NOT NULL,
  PRIMARY KEY (address, second))" > /dev/null
pgbench_out=$("$pg_bin/pgbench" -n -c 48 -j 6 -T "${duration%s}" -f "$here/rate_limit_in_db.sql" "$pg_uri" 2>&1 || true)
echo "$pgbench_out" > "$work/pgbench.txt"
limit_rate=$(echo "$pgbench_out" | awk '/^tps/ {printf "%.0f", $3}')
limit_latency=$(echo "$pgbench_out" | awk '/latency average/ {print $4}')

echo
echo "tollix-server stores: $seed_count stored results each (seeded in ${sqlite_seed}s SQLite, ${pg_seed}s PostgreSQL)," \
  "wrk -t6 -c48, $duration each, $io_threads event loops per node"
printf "%-22s %10s %9s %10s %9s %12s %12s %12s\n" "setup" "fetches/s" "p99 ms" "uploads/s" "p99 ms" \
  "node cpu s" "db cpu s" "xacts/upload"
for r in "${results[@]}"; do
  IFS='|' read -r label fr fp ur up nc dc xu <<< "$r"
  printf "%-22s %10s %9s %10s %9s %12s %12s %12s\n" "$label" "$fr" "$fp" "$ur" "$up" "$nc" "$dc" "$xu"
done
echo "rate limit counted in PostgreSQL: ${limit_rate:-?} attempts/s at most, ${limit_latency:-?} ms each on average" \
  "(pgbench, 48 clients, one upsert and sum per attempt)"
echo "(cpu seconds are those spent during the upload run; xacts/upload counts every committed transaction, the"
echo " nodes' cache reloads included, per accepted upload; load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores)"
