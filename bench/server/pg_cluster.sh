# Sourced by the service benchmarks: a throw-away PostgreSQL in a folder of its own, on a Unix socket there, run as
# nobody when the script runs as root (PostgreSQL refuses root). pg_start DIR sets pg_uri; pg_stop DIR stops it.
pg_bin=${TOLLIX_PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2> /dev/null | sort -V | tail -1)}

pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"; else "$@"; fi
}

pg_start() {
  local dir=$1
  [ -x "$pg_bin/initdb" ] || { echo "no PostgreSQL server binaries (scripts/install-deps installs postgresql)" >&2; return 1; }
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown 65534:65534 "$dir"
  local port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  (cd "$dir" && pg_as_owner "$pg_bin/initdb" -D "$dir/data" -U tollix -A trust -E UTF8 --locale=C --no-instructions \
    > "$dir/initdb.log" 2>&1) || { cat "$dir/initdb.log" >&2; return 1; }
  # Real durability (fsync on, synchronous commit), more connections than the default 100 for several nodes.
  (cd "$dir" && pg_as_owner "$pg_bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-c listen_addresses='' -k $dir -p $port -c max_connections=200 -c shared_buffers=256MB" start > /dev/null) ||
    { cat "$dir/server.log" >&2; return 1; }
  pg_uri="postgresql:///postgres?host=$dir&port=$port&user=tollix"
}

pg_stop() {
  (cd "$1" && pg_as_owner "$pg_bin/pg_ctl" -D "$1/data" -w -m fast stop > /dev/null 2>&1) || true
}
