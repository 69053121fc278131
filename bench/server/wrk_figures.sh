# Sourced by the service benchmarks: a service's port, figures out of wrk's report.

# Waits (at most 10 s) for the "listening on" line in a service's log and prints its port.
port_of() {
  local p=""
  for _ in $(seq 1 100); do
    p=$(grep -o 'listening on 127.0.0.1:[0-9]*' "$1" | head -1 | cut -d: -f2 || true)
    [ -n "$p" ] && break
    sleep 0.1
  done
  echo "$p"
}

# wrk prints latencies as 812.00us, 1.20ms or 1.05s; give milliseconds.
to_ms() {
  awk -v v="$1" 'BEGIN {
    n = v + 0
    if (v ~ /us$/) n /= 1000; else if (v ~ /ms$/) n += 0; else if (v ~ /m$/) n *= 60000; else if (v ~ /s$/) n *= 1000
    printf "%.2f", n }'
}

# wrk_figures REPORT: sets rate (answers/s), good_rate (2xx answers/s), p99_ms and errors (wrk's socket errors).
wrk_figures() {
  local out=$1 total secs bad
  total=$(echo "$out" | awk '/requests in/ {print $1}')
  secs=$(echo "$out" | awk '/requests in/ {gsub(/s,?/, "", $4); print $4}')
  bad=$(echo "$out" | awk '/Non-2xx/ {print $NF}')
  bad=${bad:-0}
  rate=$(awk -v t="$total" -v s="$secs" 'BEGIN {printf "%.0f", t / s}')
  good_rate=$(awk -v t="$total" -v b="$bad" -v s="$secs" 'BEGIN {printf "%.0f", (t - b) / s}')
  p99_ms=$(to_ms "$(echo "$out" | awk '$1 == "99%" {print $2}')")
  errors=$(echo "$out" | awk '/Socket errors/ {print}')
}
