#!/usr/bin/env bash
# Installs the build into a temporary prefix, validates the desktop files, runs a copy of the tree with the
# build's folders out of reach, and builds and unpacks the .deb packages. Arguments: build folder, version.
set -euo pipefail
build=$1
version=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$tmp/inst" >/dev/null
app=com.vorngames.tollix
desktop-file-validate "$tmp/inst/share/applications/$app.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$tmp/inst/share/metainfo/$app.metainfo.xml" >"$tmp/as.txt" 2>&1 ||
  { cat "$tmp/as.txt"; fail "metainfo"; }
grep -q '<project_license>MIT</project_license>' "$tmp/inst/share/metainfo/$app.metainfo.xml" || fail "metainfo licence"
# A screenshot only at an address the build was given: no host serves one by default.
shot=$(sed -n 's/^TOLLIX_SCREENSHOT_URL:STRING=//p' "$build/CMakeCache.txt")
if [ -z "$shot" ] && grep -q '<image>' "$tmp/inst/share/metainfo/$app.metainfo.xml"; then
  fail "metainfo names a screenshot"
fi
for size in 16 22 24 32 48 64 128 256 512; do
  png="$tmp/inst/share/icons/hicolor/${size}x${size}/apps/$app.png"
  [ -s "$png" ] || fail "icon $size missing"
  python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); sys.exit(struct.unpack(">II", d[16:24]) != (int(sys.argv[2]),)*2)' \
    "$png" "$size" || fail "icon $size is not $size px"
done
[ -s "$tmp/inst/share/icons/hicolor/scalable/apps/$app.svg" ] || fail "scalable icon"
for page in man6/tollix.6.gz man1/tollix-server.1.gz; do
  zcat "$tmp/inst/share/man/$page" | grep -q '^\.TH ' || fail "man page $page"
done

# A copy in another place, run from a folder with nothing of the game in it.
cp -a "$tmp/inst" "$tmp/copy"
[ "$("$tmp/copy/bin/tollix" --version)" = "tollix $version" ] || fail "--version"
"$tmp/copy/bin/tollix" --help | grep -q -- "--leaderboard-url" || fail "--help"
run_menu() {  # $1: the game's executable; the rest: environment settings
  local exe=$1; shift
  (cd "$tmp" && env -u TOLLIX_ASSET_DIR "$@" "$exe" --headless --offline --quiet --frames 320 --storage "$tmp/st$RANDOM" \
    --script "$tmp/shot.txt" --dump-state "$tmp/dump.json")
}
echo "300 screenshot $tmp/menu.png" >"$tmp/shot.txt"
check_dump() {  # $1: the data folder the game must have used; $2: message count
  python3 - "$tmp/dump.json" "$1" "$2" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
log = d["log"]
assert d["scene"] in ("rm_menu", "rm_menu2"), d["scene"]
assert "Data folder: " + sys.argv[2] in log, [l for l in log if l.startswith("Data")]
assert sys.argv[3] + " messages loaded." in log, log
missing = [l for l in log if "missing" in l.lower() or "could not" in l.lower()]
assert not missing, missing
PY
}
run_menu "$tmp/copy/bin/tollix" LANGUAGE=fr
check_dump "$tmp/copy/share/tollix" 88 || fail "copied tree"
[ -s "$tmp/menu.png" ] || fail "menu screenshot"

# The packages: built, holding what they should, and runnable once unpacked.
cpack --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.txt" 2>&1 || { cat "$tmp/cpack.txt"; fail cpack; }
game_deb=$(ls "$tmp"/pkg/tollix_"$version"_*.deb)
server_deb=$(ls "$tmp"/pkg/tollix-server_"$version"_*.deb)
dpkg-deb -f "$game_deb" Depends | grep -q libsdl2 || fail "game package depends on no SDL"
for lib in libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libcurl4; do
  dpkg-deb -f "$game_deb" Depends | grep -q "$lib" || fail "game package does not depend on $lib, which it opens at run time"
done
dpkg-deb -f "$game_deb" Section | grep -qx games || fail "game package section"
dpkg-deb -c "$game_deb" | grep >/dev/null "./usr/share/applications/$app.desktop" || fail "desktop entry not packaged"
dpkg-deb -c "$server_deb" | grep >/dev/null "./usr/bin/tollix-server" || fail "server not packaged"
python3 "$src/tests/install/run_time_depends.py" "$src" "$game_deb" || fail "game package Depends"
# A summary of each package's own, then the long description's lines each indented once (" ." between paragraphs).
for deb in "$game_deb" "$server_deb"; do
  dpkg-deb -f "$deb" Description >"$tmp/description.txt"
  python3 - "$tmp/description.txt" <<'PY' || fail "description of $deb"
import sys
lines = open(sys.argv[1], encoding="utf-8").read().rstrip("\n").split("\n")
assert lines[0] and lines[0] != "A number puzzle" and len(lines[0]) <= 80, lines[0]
assert len(lines) > 2, "no long description"
for line in lines[1:]:
    assert line.startswith(" ") and not line.startswith("  ") and line.strip(), repr(line)
PY
done
[ "$(dpkg-deb -f "$game_deb" Description | head -1)" != "$(dpkg-deb -f "$server_deb" Description | head -1)" ] ||
  fail "both packages have the same summary"
# Each package's copyright file in Debian's machine-readable format (the system's python3, which has its module).
for deb in "$game_deb" "$server_deb"; do
  name=$(dpkg-deb -f "$deb" Package)
  dpkg-deb -x "$deb" "$tmp/unpacked-$name"
  /usr/bin/python3 - "$tmp/unpacked-$name/usr/share/doc/$name/copyright" <<'PY' || fail "copyright of $name"
import sys
import debian.copyright
with open(sys.argv[1], encoding="utf-8") as f:
    c = debian.copyright.Copyright(f, strict=True)
assert [p.license.synopsis for p in c.all_files_paragraphs()] == ["MIT"]
PY
done
# The service's package: the unit (installed, enabled by nothing: no maintainer scripts), the samples, and a unit
# that systemd finds sound, checked against the unpacked package laid over the machine's own units.
sroot=$tmp/unpacked-tollix-server
for f in usr/lib/systemd/system/tollix-server.service usr/share/doc/tollix-server/examples/tollix-server.conf \
         usr/share/doc/tollix-server/examples/nginx-tollix.conf; do
  [ -s "$sroot/$f" ] || fail "server package lacks /$f"
done
dpkg-deb -e "$server_deb" "$tmp/server-control"
extra=$(ls "$tmp/server-control" | grep -vxE 'control|md5sums|conffiles' || true)
[ -z "$extra" ] || fail "server package has maintainer scripts: $extra"
cp -an /lib/systemd/system/. "$sroot/usr/lib/systemd/system/"
systemd-analyze verify --root="$sroot" "$sroot/usr/lib/systemd/system/tollix-server.service" >"$tmp/verify.txt" 2>&1 ||
  { cat "$tmp/verify.txt"; fail "systemd-analyze verify"; }

dpkg-deb -x "$game_deb" "$tmp/root"
run_menu "$tmp/root/usr/bin/tollix"
check_dump "$tmp/root/usr/share/tollix" 88 || fail "unpacked package"
echo "install tree: ok"
