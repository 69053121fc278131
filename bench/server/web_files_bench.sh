#!/usr/bin/env bash
# The browser game's files from tollix-server against nginx-light serving the same folder with the sample's
# settings (deploy/nginx-tollix-play.conf), in the same run: wrk, keep-alive, 32 connections, for the wasm file
# and the page, both asked as a browser asks (Accept-Encoding: gzip, deflate, br). Then first-visit bytes and
# start times in headless Chromium through the service (bench/server/webapp_start.mjs).
#
# usage: bench/server/web_files_bench.sh [path/to/tollix-server]
#   SITE=DIR    a packed site (default build-web/site; without it a stand-in with a 3.2 MB module is packed)
#   DURATION=8s LOOPS=4 (the service's loops and nginx's workers)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=wrk_figures.sh
. "$here/wrk_figures.sh"
bin=${1:-build/server/tollix-server}
duration=${DURATION:-8s}
loops=${LOOPS:-4}
nginx=${NGINX:-/usr/sbin/nginx}
for tool in wrk python3; do
  command -v "$tool" > /dev/null || { echo "web_files_bench: $tool is needed" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tollix-webfiles-XXXXXX")
chmod 755 "$work"  # nginx's workers run as another user
server_pid="" nginx_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2> /dev/null && wait "$server_pid" 2> /dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2> /dev/null && wait "$nginx_pid" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

site=${SITE:-$root/build-web/site}
what="the real build ($site)"
if [ ! -f "$site/index.html" ]; then
  mkdir -p "$work/in"
  printf '<!doctype html><html><head><meta charset="utf-8"><title>Tollix</title><link rel="stylesheet" href="page.css"></head><body><canvas></canvas><script src="tollix.js"></script></body></html>\n' > "$work/in/index.html"
  printf 'body{margin:0;background:#222328}\n' > "$work/in/page.css"
  printf "fetch('tollix.wasm');\n" > "$work/in/tollix.js"
  head -c 3219749 /dev/urandom > "$work/in/tollix.wasm"
  "$root/scripts/web-package" "$work/site" "$work/in" > /dev/null
  site=$work/site
  what="a stand-in (3.2 MB module of random bytes: no smaller copies)"
fi
wasm=$(cd "$site" && ls | grep -E '^tollix\.[0-9a-f]{16}\.wasm$' | head -1)

"$bin" --port 0 --db "$work/db" --dev --web-root "$site" --io-threads "$loops" 2> "$work/server.log" &
server_pid=$!
sport=$(port_of "$work/server.log")
[ -n "$sport" ] || { echo "web_files_bench: the service did not start" >&2; exit 1; }

have_nginx=0
if [ -x "$nginx" ]; then
  nport=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  sed "s|/usr/share/tollix/web/|$site/|" "$root/deploy/nginx-tollix-play.conf" > "$work/play.conf"
  module=/usr/lib/nginx/modules/ngx_http_brotli_static_module.so
  load=""
  if [ -f "$module" ]; then load="load_module $module;"; else sed -i '/brotli_static/d' "$work/play.conf"; fi
  mkdir -p "$work/tmp"
  cat > "$work/nginx.conf" <<CONF
$load
daemon off;
worker_processes $loops;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log $work/access.log;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  client_body_temp_path $work/tmp; proxy_temp_path $work/tmp; fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp; scgi_temp_path $work/tmp;
  server { listen 127.0.0.1:$nport; include $work/play.conf; }
}
CONF
  "$nginx" -p "$work" -c "$work/nginx.conf" &
  nginx_pid=$!
  sleep 0.5
  have_nginx=1
fi

declare -A figure
measure() {  # LABEL PORT PATH
  local out
  out=$(wrk -t4 -c32 -d"$duration" --latency -H 'Accept-Encoding: gzip, deflate, br' "http://127.0.0.1:$2$3")
  wrk_figures "$out"
  figure[$1-rate]=$rate
  figure[$1-p99]=$p99_ms
  [ -z "$errors" ] || echo "$1: $errors" >&2
}
echo "site: $what" >&2
measure service-wasm "$sport" "/tollix/play/$wasm"
measure service-page "$sport" /tollix/play/
if [ "$have_nginx" = 1 ]; then
  measure nginx-wasm "$nport" "/tollix/play/$wasm"
  measure nginx-page "$nport" /tollix/play/
fi
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b }'; }
echo "web files: $what; wrk -t4 -c32 $duration keep-alive, $loops loops / nginx workers"
printf "%-12s %12s %10s %12s %10s %8s\n" "file" "service/s" "p99 ms" "nginx/s" "p99 ms" "ratio"
for f in wasm page; do
  printf "%-12s %12s %10s %12s %10s %8s\n" "$f" "${figure[service-$f-rate]}" "${figure[service-$f-p99]}" \
    "${figure[nginx-$f-rate]:-}" "${figure[nginx-$f-p99]:-}" "$(ratio "${figure[service-$f-rate]}" "${figure[nginx-$f-rate]:-0}")"
done

kill "$nginx_pid" 2> /dev/null && wait "$nginx_pid" 2> /dev/null || true
nginx_pid=""
if command -v node > /dev/null && [ -d "$root/tests/web/node_modules/puppeteer-core" ]; then
  node "$here/webapp_start.mjs" "http://127.0.0.1:$sport/tollix/play/" || true
fi
echo "(load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores)"
