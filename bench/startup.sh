#!/usr/bin/env bash
# Times the real binary: process start to the first frame drawn (headless), and peak memory of a 600-frame run.
# Usage: bench/startup.sh [path/to/tollix]; prints "name value unit" lines.
set -euo pipefail
BIN=${1:-build/tollix}
STORE=$(mktemp -d)
trap 'rm -rf "$STORE"' EXIT

"$BIN" --headless --quiet --frames 5 --storage "$STORE" >/dev/null 2>&1  # first start writes the settings

runs=()
for i in $(seq 1 25); do
  s=$(date +%s%N)
  "$BIN" --headless --quiet --frames 1 --storage "$STORE" >/dev/null 2>&1
  e=$(date +%s%N)
  runs+=($(( (e - s) / 1000 )))
done
median=$(printf '%s\n' "${runs[@]}" | sort -n | sed -n '13p')
echo "startup_to_first_frame_median $((median / 1000)).$(( (median % 1000) / 100 )) ms"

/usr/bin/time -o "$STORE/rss" -f '%M' "$BIN" --headless --quiet --frames 600 --storage "$STORE" >/dev/null 2>&1
rss=$(tail -1 "$STORE/rss")
echo "peak_rss_600_frames $((rss / 1024)) MB"

# The main page at pixel scale 2 (a 1280 x 1920 picture), as long.
/usr/bin/time -o "$STORE/rss" -f '%M' "$BIN" --headless --quiet --frames 900 --pixel-scale 2 --storage "$STORE" >/dev/null 2>&1
rss=$(tail -1 "$STORE/rss")
echo "peak_rss_900_frames_scale_2 $((rss / 1024)) MB"
