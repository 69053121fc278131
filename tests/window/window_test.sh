#!/usr/bin/env bash
# The game in a real X window (Xvfb): its icon, a letterboxed resize, F11, the size kept for the next run, and a
# round that stops when the window loses focus. Argument: the game's executable.
set -euo pipefail
game=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cat >"$tmp/window.txt" <<SCRIPT
200 dump $tmp/start.json
220 resize 1000 1000
240 dump $tmp/resized.json
250 key f11
280 dump $tmp/full.json
290 key f11
320 resize 900 1350
340 quit
SCRIPT
# The icon is asked of the X server while the game runs.
run() {
  xvfb-run -a -s "-screen 0 1600x2100x24" bash -c '
    "$1" --offline --quiet --storage "$2/st" --script "$2/window.txt" 2>/dev/null &
    pid=$!
    for i in $(seq 1 100); do
      sleep 0.1
      xprop -name Tollix _NET_WM_ICON >"$2/icon.txt" 2>/dev/null || true
      if grep -q CARDINAL "$2/icon.txt"; then break; fi
    done
    wait $pid' _ "$game" "$tmp"
}
run
grep -q "_NET_WM_ICON(CARDINAL)" "$tmp/icon.txt" || fail "no window icon: $(head -c 200 "$tmp/icon.txt")"
python3 - "$tmp" <<'PY' || fail "window geometry"
import json, sys
t = sys.argv[1]
start, resized, full = (json.load(open(f"{t}/{n}.json"))["window"] for n in ("start", "resized", "full"))
assert start["icon"] and (start["w"], start["h"]) == (640, 960), start
assert (resized["w"], resized["h"]) == (1000, 1000), resized
assert resized["picture"] == {"x": 166, "y": 0, "w": 667, "h": 1000}, resized
assert start["pixel_scale"] == 1 and abs(resized["pixel_scale"] - 1000 / 960) < 1e-9, (start, resized)
assert full["fullscreen"] and (full["w"], full["h"]) == (1600, 2100), full
PY
grep -q "width=900" "$tmp/st/window.ini" && grep -q "height=1350" "$tmp/st/window.ini" || fail "size not kept: $(cat "$tmp/st/window.ini")"

# The next run opens at the kept size.
printf '120 dump %s/again.json\n130 quit\n' "$tmp" >"$tmp/window.txt"
run
python3 -c 'import json,sys; w=json.load(open(sys.argv[1]))["window"]; assert (w["w"], w["h"]) == (900, 1350), w' \
  "$tmp/again.json" || fail "kept size not used"
# The desktop's font scale (Xft.dpi in the display's resource database) opens a window twice the size, drawn at its
# own pixels: a screenshot of the window is the picture at twice the view's size.
printf '150 dump %s/dense.json\n160 window_screenshot %s/dense.png\n170 quit\n' "$tmp" "$tmp" >"$tmp/window.txt"
GDK_SCALE='' xvfb-run -a -s "-noreset -screen 0 1600x2400x24" bash -c '
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf "Xft.dpi:\t192\n")"
  "$1" --offline --quiet --storage "$2/dense" --script "$2/window.txt" 2>/dev/null' _ "$game" "$tmp"
python3 - "$tmp" <<'PY' || fail "Xft.dpi window"
import json, struct, sys
t = sys.argv[1]
w = json.load(open(f"{t}/dense.json"))["window"]
assert (w["w"], w["h"], w["pixel_scale"]) == (1280, 1920, 2), w
png = open(f"{t}/dense.png", "rb").read(24)
assert struct.unpack(">II", png[16:24]) == (1280, 1920), png
PY
echo "window: ok"
