#!/usr/bin/env bash
# A private PostgreSQL cluster for tests: a fresh data folder under /tmp, reachable only over a
# Unix socket in that folder, durability switched off (fsync, synchronous commit): never a
# server for data anyone keeps.
#
#   eval "$(scripts/pg-cluster.sh start)"   starts one and prints the settings that reach it
#   scripts/pg-cluster.sh env [dir]         prints them again
#   scripts/pg-cluster.sh stop [dir]        stops it and removes its folder
#   scripts/pg-cluster.sh crash [dir]       stops its server at once, as a crash would, keeping the folder
#   scripts/pg-cluster.sh resume [dir]      starts the server of a crashed (or stopped) cluster again
#
# The folder is $VELTO_PG_DIR unless one is given. The server refuses to run as root, so as root
# the cluster belongs to the postgres user (or nobody); otherwise to the calling user.
set -euo pipefail

bindir="$(pg_config --bindir 2>/dev/null || true)"
if [ ! -x "$bindir/initdb" ]; then
  for d in /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
    if [ -x "$d/initdb" ]; then bindir="$d"; break; fi
  done
fi
if [ ! -x "$bindir/initdb" ]; then
  echo "pg-cluster: initdb not found (install postgresql-15)" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$owner" -- "$@"
  else
    "$@"
  fi
}

pick_owner() {
  if [ "$(id -u)" -ne 0 ]; then
    owner="$(id -un)"
  elif id postgres >/dev/null 2>&1; then
    owner=postgres
  else
    owner=nobody
  fi
}

start_server() {
  local dir="$1"
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/data/server.log" -w -t 30 -s \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir/sock' -p $(cat "$dir/port") -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=120" \
    start >&2
}

existing_dir() {
  local dir="${1:-${VELTO_PG_DIR:-}}"
  [ -n "$dir" ] && [ -d "$dir" ] || { echo "pg-cluster: no cluster folder" >&2; exit 1; }
  echo "$dir"
}

print_env() {
  local dir="$1"
  local sock="$dir/sock"
  local port
  port="$(cat "$dir/port")"
  echo "export VELTO_PG_DIR='$dir'"
  echo "export PGHOST='$sock'"
  echo "export PGPORT='$port'"
  echo "export PGUSER='$(cat "$dir/superuser")'"
  echo "export PGDATABASE=postgres"
  echo "export VELTO_PG_TEST_DSN='host=$sock port=$port user=$(cat "$dir/superuser") dbname=postgres'"
}

cmd="${1:-}"
case "$cmd" in
start)
  pick_owner
  dir="$(mktemp -d /tmp/velto-pg.XXXXXX)"
  # The server's user must be able to reach its folder inside the private temporary one.
  chmod 711 "$dir"
  if [ "$(id -u)" -eq 0 ]; then
    install -d -o "$owner" -g "$(id -gn "$owner")" "$dir/data" "$dir/sock"
  else
    install -d "$dir/data" "$dir/sock"
  fi
  echo "$owner" >"$dir/superuser"
  echo "${VELTO_PG_PORT:-5432}" >"$dir/port"
  if ! as_owner "$bindir/initdb" -D "$dir/data" -U "$owner" -A trust -E UTF8 --locale=C.UTF-8 --no-sync \
    >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    rm -rf "$dir"
    exit 1
  fi
  if [ "$(id -u)" -eq 0 ]; then chown "$owner" "$dir"; chmod 711 "$dir"; fi
  if ! start_server "$dir"; then
    cat "$dir/data/server.log" >&2 || true
    rm -rf "$dir"
    exit 1
  fi
  print_env "$dir"
  ;;
env)
  dir="$(existing_dir "${2:-}")"
  print_env "$dir"
  ;;
crash)
  dir="$(existing_dir "${2:-}")"
  owner="$(cat "$dir/superuser")"
  as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w -s stop
  ;;
resume)
  dir="$(existing_dir "${2:-}")"
  owner="$(cat "$dir/superuser")"
  start_server "$dir"
  ;;
stop)
  dir="${2:-${VELTO_PG_DIR:-}}"
  [ -n "$dir" ] && [ -d "$dir" ] || exit 0
  owner="$(cat "$dir/superuser" 2>/dev/null || id -un)"
  as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w -s stop >/dev/null 2>&1 || true
  case "$dir" in /tmp/velto-pg.*) rm -rf "$dir" ;; esac
  ;;
*)
  echo "usage: $0 start|env [dir]|stop [dir]|crash [dir]|resume [dir]" >&2
  exit 2
  ;;
esac
