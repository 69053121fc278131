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
# shellcheck source=upload_round.sh
. "$here/upload_round.sh"
bin=$1
maker=$2
duration=${DURATION:-10s}
games=${GAMES:-12000}
key=tollix-dev-check-key

upload_work tollix-replay-uploads

python3 "$here/make_bodies.py" 400000 "$key" "$work/plain.txt" "$bin"
"$maker" --bodies "$games" "$work/replays.txt"
# run LABEL BODIES: prints "LABEL rate p99 us_per_upload stored".
run() {
  rm -f "$work/run.db"*
  upload_round "$bin" "$work/run.db" "$2"
  printf "%s %s %s %.0f %d\n" "$1" "$good_rate" "$p99_ms" "$cpu_us" "$stored"
}

echo "label uploads_per_s p99_ms cpu_us_per_upload answered_200"
plain=$(run plain "$work/plain.txt")
echo "$plain"
with=$(run replays "$work/replays.txt")
echo "$with"
awk -v a="$(echo "$with" | cut -d' ' -f2)" -v b="$(echo "$plain" | cut -d' ' -f2)" \
  'BEGIN { if (b > 0) printf "ratio %.3f\n", a / b }'
grep -c 'replay refused' "$work/run.db.log" | sed 's/^/refused_by_replay /' || true
