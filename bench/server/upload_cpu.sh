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
# shellcheck source=upload_round.sh
. "$here/upload_round.sh"
new_bin=$1
old_bin=${OLD_BIN:-}
rounds=${ROUNDS:-2}
duration=${DURATION:-10s}
seed_count=${SEED_COUNT:-100000}
key=tollix-dev-check-key

upload_work tollix-upload

"$new_bin" seed --db "$work/seed.db" --count "$seed_count" > /dev/null
python3 "$here/make_bodies.py" 600000 "$key" "$work/bodies.txt" "$new_bin"
# run LABEL BIN: one round; prints "LABEL rate p99 us_per_upload".
run() {
  cp "$work/seed.db" "$work/run.db"
  upload_round "$2" "$work/run.db" "$work/bodies.txt"
  printf "%-8s %10s %10s %12.1f\n" "$1" "$good_rate" "$p99_ms" "$cpu_us"
  rm -f "$work/run.db" "$work/run.db-wal" "$work/run.db-shm"
}

printf "%-8s %10s %10s %12s\n" binary "uploads/s" "p99 (ms)" "CPU us/upload"
for _ in $(seq 1 "$rounds"); do
  [ -n "$old_bin" ] && run old "$old_bin"
  run new "$new_bin"
done
