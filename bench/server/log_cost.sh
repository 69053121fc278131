#!/usr/bin/env bash
# What the request log costs, and the service against nginx serving the same bytes: wrk -t8 -c256 fetches of one
# table (SEED_COUNT stored results) from tollix-server with its log on, off and sampled, and from nginx (Debian's
# nginx-light, started here on loopback with its own configuration) serving that table's answer as a file, its
# access log on (as installed: a write per request) and off. nginx gets as many worker processes as the service
# has loops (LOOPS). The set-ups take turns, ROUNDS times, so each meets the same load from the rest of the
# machine; every figure is the median of its rounds. With OLD_BIN, that binary (log on) takes its turn too.
#
# The machine's other work moves rates by more than the log costs, so beside each median the script gives the
# spread of the rounds and, for the log's cost, the median of each round's own log-on over log-off (the two run
# back to back). SETUPS picks the set-ups: many short rounds of "log-on log-off" alone measure the log closely.
#
# usage: bench/server/log_cost.sh path/to/tollix-server   (OLD_BIN, LOOPS=7, ROUNDS=3, DURATION=8s, SEED_COUNT=100000,
#                                                         SETUPS="log-on log-off sampled old-log-on nginx-log-on nginx-log-off")
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wrk_figures.sh
. "$here/wrk_figures.sh"
bin=$1
old_bin=${OLD_BIN:-}
loops=${LOOPS:-7}
rounds=${ROUNDS:-3}
duration=${DURATION:-8s}
seed_count=${SEED_COUNT:-100000}
setups=" ${SETUPS:-log-on log-off sampled old-log-on nginx-log-on nginx-log-off} "
nginx=${NGINX:-/usr/sbin/nginx}
path=/tollix/getscores.php

work=$(mktemp -d "${TMPDIR:-/tmp}/tollix-logcost-XXXXXX")
chmod 755 "$work"  # nginx's workers run as another user
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null && wait "$p" 2> /dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
hz=$(getconf CLK_TCK)

# The CPU ticks of a process and its children's threads and processes (nginx's workers).
ticks_of() {
  local total=0 p
  for p in "$1" $(pgrep -P "$1" || true); do
    total=$((total + $(awk '{print $14 + $15}' "/proc/$p/stat")))
  done
  echo "$total"
}

"$bin" seed --db "$work/bench.db" --count "$seed_count" > /dev/null

# measure LABEL PID PORT: one wrk run; appends "LABEL rate cpu_us_per_request" to the results.
measure() {
  local label=$1 pid=$2 port=$3 t0 t1 out
  wrk -t8 -c256 -d1s "http://127.0.0.1:$port$path?tb=0" > /dev/null  # warm: connections, caches
  t0=$(ticks_of "$pid")
  out=$(wrk -t8 -c256 -d"$duration" "http://127.0.0.1:$port$path?tb=0")
  t1=$(ticks_of "$pid")
  wrk_figures "$out"
  [ -z "$errors" ] || echo "$label: $errors" >&2
  awk -v l="$label" -v r="$good_rate" -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$(echo "$out" | awk '/requests in/ {print $1}')" \
    'BEGIN { printf "%s %s %.2f\n", l, r, (s > 0 ? 1e6 * (b - a) / hz / s : 0) }' >> "$work/results.txt"
}

# tollix LABEL BIN ARGS...: the service with those log settings, its log in a file as a unit's would be in the journal.
tollix() {
  local label=$1 b=$2 pid port
  shift 2
  "$b" --port 0 --db "$work/bench.db" --dev --io-threads "$loops" --connections-per-address 10000 "$@" \
    2> "$work/$label.log" &
  pid=$!
  pids+=("$pid")
  port=$(port_of "$work/$label.log")
  measure "$label" "$pid" "$port"
  kill "$pid"
  wait "$pid" 2> /dev/null || true
  rm -f "$work/$label.log"
}

# The same bytes the service answers, as nginx's file.
have_nginx=0
if [ -x "$nginx" ]; then
  "$bin" --port 0 --db "$work/bench.db" --dev 2> "$work/probe.log" &
  probe=$!
  probe_port=$(port_of "$work/probe.log")
  mkdir -p "$work/www/tollix"
  curl -s "http://127.0.0.1:$probe_port$path?tb=0" > "$work/www$path"
  kill "$probe"
  wait "$probe" 2> /dev/null || true
  chmod -R a+rX "$work/www"
  have_nginx=1
fi

# run_nginx LABEL ACCESS_LOG: nginx-light with as many workers as the service has loops, keeping connections alive
# as long as the service does, the file's descriptor cached as a busy static site would have it.
run_nginx() {
  local label=$1 log=$2 port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  cat > "$work/nginx.conf" <<CONF
worker_processes $loops;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log $log;
  keepalive_requests 100000;
  keepalive_timeout 5s;
  sendfile on;
  tcp_nodelay on;
  open_file_cache max=16 inactive=60s;
  open_file_cache_valid 60s;
  types { }
  default_type "text/plain; charset=utf-8";
  server {
    listen 127.0.0.1:$port reuseport;  # the kernel deals connections evenly over the workers
    root $work/www;
  }
}
CONF
  "$nginx" -p "$work" -c "$work/nginx.conf" &
  local pid=$!
  pids+=("$pid")
  for _ in $(seq 1 50); do curl -s -o /dev/null "http://127.0.0.1:$port$path" && break; sleep 0.1; done
  measure "$label" "$pid" "$port"
  kill -QUIT "$pid"
  wait "$pid" 2> /dev/null || true
  rm -f "$work/access.log"
}

for r in $(seq 1 "$rounds"); do
  echo "round $r of $rounds ..." >&2
  # Which of the pair goes first changes each round, so neither always meets the other's after-effects.
  if [ $((r % 2)) = 1 ]; then pair="log-on log-off"; else pair="log-off log-on"; fi
  for s in $pair; do
    [[ $setups == *" $s "* ]] || continue
    if [ "$s" = log-on ]; then tollix log-on "$bin"; else tollix log-off "$bin" --access-log off; fi
  done
  [[ $setups == *" sampled "* ]] && tollix sampled "$bin" --access-log-sample 100
  [ -n "$old_bin" ] && [[ $setups == *" old-log-on "* ]] && tollix old-log-on "$old_bin"
  if [ "$have_nginx" = 1 ]; then
    [[ $setups == *" nginx-log-on "* ]] && run_nginx nginx-log-on "$work/access.log"
    [[ $setups == *" nginx-log-off "* ]] && run_nginx nginx-log-off off
  fi
done

# The median of each set-up's rounds, and the ratios the targets are about.
awk '
  { rate[$1] = rate[$1] " " $2; cpu[$1] = cpu[$1] " " $3; if (!($1 in seen)) { order[++n] = $1; seen[$1] = 1 } }
  function median(list,   v, k, i, j, t) {
    k = split(list, v, " ")
    for (i = 1; i <= k; ++i) for (j = i + 1; j <= k; ++j) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
    return k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
  }
  END {
    printf "%-14s %12s %14s %16s   %s\n", "set-up", "fetches/s", "CPU us/fetch", "CPU min-max", "rates of the rounds"
    for (i = 1; i <= n; ++i) {
      s = order[i]; m[s] = median(rate[s]); c[s] = median(cpu[s])
      k = split(cpu[s], v, " "); lo = v[1]; hi = v[1]
      for (j = 2; j <= k; ++j) { if (v[j] + 0 < lo + 0) lo = v[j]; if (v[j] + 0 > hi + 0) hi = v[j] }
      printf "%-14s %12.0f %14.2f %8.2f-%-7.2f  %s\n", s, m[s], c[s], lo, hi, rate[s]
    }
    if (m["log-off"] > 0) printf "log on over log off: %.3f\n", m["log-on"] / m["log-off"]
    if (c["log-off"] > 0) {
      k = split(cpu["log-on"], on, " "); split(cpu["log-off"], off, " "); pairs = ""
      for (j = 1; j <= k; ++j) if (off[j] > 0) pairs = pairs " " on[j] / off[j]
      printf "CPU per fetch, log on over log off: %.3f (medians); %.3f (median of the rounds own ratios)\n", \
        c["log-on"] / c["log-off"], median(pairs)
    }
    if (m["nginx-log-on"] > 0) printf "log on over nginx with its log on: %.3f\n", m["log-on"] / m["nginx-log-on"]
    if (m["nginx-log-off"] > 0) printf "log off over nginx with its log off: %.3f\n", m["log-off"] / m["nginx-log-off"]
    if (m["old-log-on"] > 0) printf "log on over the old binary: %.3f\n", m["log-on"] / m["old-log-on"]
  }' "$work/results.txt"
echo "(loops and nginx workers: $loops; load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores)"
