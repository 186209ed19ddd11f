#!/usr/bin/env bash
# The shared server as a shop's technician sets it up, on this one machine: a private PostgreSQL
# cluster with a small shop (pg-demo-shop.sh), two velto-server processes, nginx in front of
# them on the loopback with a self-signed certificate that only the demo's devices trust, and the
# merchant's, the delegate's and the portal customer's windows pointed at nginx.
#
#   scripts/server-demo.sh start     installs what is missing, builds, starts everything above
#   scripts/server-demo.sh kill N    kill -9 of server process N (1 or 2), as a crash would
#   scripts/server-demo.sh revive N  starts server process N again
#   scripts/server-demo.sh stop      stops everything it started and removes its folder
#
# The windows open on $DISPLAY when one answers, else on a virtual display of their own (the
# first free from :99, named by `start`; a picture: VELTO_WALK_DISPLAY=:N scripts/server-walk.sh
# shot FILE.png). Sign in with the demo shop's
# accounts (pg-demo-shop.sh): the merchant 07701234567, the portal customer 07501112222 (both
# Velto-2025); the delegate's window signs in as the merchant, then as the delegate "collector"
# (delegate-2025) from its account sheet. Everything lives in $VELTO_DEMO_DIR (/tmp/velto-demo);
# nginx listens on https://localhost:$VELTO_DEMO_PORT (8443), the servers on 8781 and 8782.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
demo="${VELTO_DEMO_DIR:-/tmp/velto-demo}"
port="${VELTO_DEMO_PORT:-8443}"
server_ports=(8781 8782)
build="${VELTO_BUILD_DIR:-$here/build}"
server="$build/src/server/velto-server"

# The windows are server-walk.sh's, over this demo's folder.
export VELTO_WALK_DIR="$demo"

start_server() {
  local n="$1" p="${server_ports[$(($1 - 1))]}"
  VELTO_SERVER_CONNINFO="host=$(cat "$demo/pghost") port=$(cat "$demo/pgport") dbname=velto user=velto_server" \
    "$server" --settings "$demo/velto-server.ini" --port "$p" >>"$demo/server-$n.log" 2>&1 &
  echo $! >"$demo/server-$n.pid"
  for _ in $(seq 100); do
    grep -q "listening on" "$demo/server-$n.log" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "server-demo: velto-server $n did not start (see $demo/server-$n.log)" >&2
  exit 1
}

# A certificate authority of the demo's own and, under it, the certificate nginx shows for
# localhost and 127.0.0.1. The devices trust the authority through their caFile setting only.
make_certificates() {
  local tls="$demo/tls"
  mkdir -p "$tls"
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Velto demo authority" \
    -keyout "$tls/ca.key" -out "$tls/ca.crt" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
    -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' >"$tls/server.ext"
  openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" -CAcreateserial \
    -days 30 -extfile "$tls/server.ext" -out "$tls/server.crt" 2>/dev/null
  chmod 600 "$tls/ca.key" "$tls/server.key"
}

# The repository's site file with the demo's addresses: no port 80, nginx on the loopback only.
start_nginx() {
  mkdir -p "$demo/nginx/temp"
  sed -e '/^# Plain HTTP only sends/,/^}$/d' "$here/deploy/nginx/velto.conf" |
    sed -e "s|listen 443 ssl;|listen 127.0.0.1:$port ssl;|" -e '/listen \[::\]:443 ssl;/d' \
      -e "s|server_name velto.example.iq;|server_name localhost;|" \
      -e "s|/etc/velto/tls/fullchain.pem|$demo/tls/server.crt|" \
      -e "s|/etc/velto/tls/privkey.pem|$demo/tls/server.key|" \
      -e "s|127.0.0.1:8781|127.0.0.1:${server_ports[0]}|" -e "s|127.0.0.1:8782|127.0.0.1:${server_ports[1]}|" \
      >"$demo/nginx/velto.conf"
  local user_line=""
  if [ "$(id -u)" -eq 0 ]; then user_line="user root;"; fi
  cat >"$demo/nginx/nginx.conf" <<EOF
$user_line
worker_processes 1;
pid $demo/nginx/nginx.pid;
error_log $demo/nginx/error.log warn;
events { worker_connections 4096; }
http {
    access_log off;
    client_body_temp_path $demo/nginx/temp/body;
    proxy_temp_path $demo/nginx/temp/proxy;
    fastcgi_temp_path $demo/nginx/temp/fastcgi;
    uwsgi_temp_path $demo/nginx/temp/uwsgi;
    scgi_temp_path $demo/nginx/temp/scgi;
    include $demo/nginx/velto.conf;
}
EOF
  nginx -t -q -p "$demo/nginx" -c "$demo/nginx/nginx.conf"
  nginx -p "$demo/nginx" -c "$demo/nginx/nginx.conf"
}

case "${1:-}" in
start)
  if [ -e "$demo" ]; then
    echo "server-demo: $demo is in use; run 'scripts/server-demo.sh stop' first" >&2
    exit 1
  fi
  "$here/scripts/install-deps.sh" demo
  "$here/scripts/build.sh" --target velto velto-server >/dev/null
  mkdir -p "$demo"
  eval "$("$here/scripts/pg-cluster.sh" start)"
  echo "$VELTO_PG_DIR" >"$demo/cluster"
  echo "$PGHOST" >"$demo/pghost"
  echo "$PGPORT" >"$demo/pgport"
  createdb velto
  "$here/scripts/pg-migrate.sh" "dbname=velto" >/dev/null
  "$here/scripts/pg-demo-shop.sh" "dbname=velto" >/dev/null
  # One settings file for both processes, as deploy/velto-server.ini has it.
  printf '[server]\nlisten=127.0.0.1\ntrustForwardedFor=true\ntrustedProxies=127.0.0.1\n[postgres]\npoolSize=8\n' \
    >"$demo/velto-server.ini"
  start_server 1
  start_server 2
  make_certificates
  start_nginx
  for _ in $(seq 50); do
    curl -sf --cacert "$demo/tls/ca.crt" "https://localhost:$port/health" >/dev/null && break
    sleep 0.1
  done
  curl -sf --cacert "$demo/tls/ca.crt" "https://localhost:$port/health" >/dev/null ||
    { echo "server-demo: nginx does not answer (see $demo/nginx/error.log)" >&2; exit 1; }
  for role in merchant delegate portal; do
    mkdir -p "$demo/$role/config" "$demo/$role/data"
    printf '[config]\nurl=https://localhost:%s\ncaFile=%s\n[network]\nprobeHost=localhost\n' \
      "$port" "$demo/tls/ca.crt" >"$demo/$role/velto.ini"
  done
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    export VELTO_WALK_DISPLAY="$DISPLAY"
  else
    # The first free display from :99.
    d=99
    while [ -e "/tmp/.X$d-lock" ] || [ -e "/tmp/.X11-unix/X$d" ]; do d=$((d + 1)); done
    export VELTO_WALK_DISPLAY=":$d"
    Xvfb ":$d" -screen 0 3200x2000x24 -nolisten tcp >"$demo/xvfb.log" 2>&1 &
    echo $! >"$demo/xvfb.pid"
    for _ in $(seq 50); do DISPLAY=":$d" xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  fi
  echo "$VELTO_WALK_DISPLAY" >"$demo/display"
  for role in merchant delegate portal; do
    "$here/scripts/server-walk.sh" open "$role"
  done
  echo "server-demo: https://localhost:$port (nginx) over velto-server on ${server_ports[*]}; windows on $VELTO_WALK_DISPLAY"
  ;;
kill)
  n="${2:?server 1 or 2}"
  kill -9 "$(cat "$demo/server-$n.pid")"
  ;;
revive)
  n="${2:?server 1 or 2}"
  start_server "$n"
  ;;
stop)
  [ -d "$demo" ] || exit 0
  if [ -f "$demo/nginx/nginx.pid" ]; then
    nginx -p "$demo/nginx" -c "$demo/nginx/nginx.conf" -s stop 2>/dev/null || true
  fi
  for n in 1 2; do
    [ -f "$demo/server-$n.pid" ] && kill "$(cat "$demo/server-$n.pid")" 2>/dev/null || true
  done
  [ -f "$demo/display" ] && export VELTO_WALK_DISPLAY="$(cat "$demo/display")"
  "$here/scripts/server-walk.sh" teardown
  ;;
*)
  sed -n '2,18p' "$0" >&2
  exit 2
  ;;
esac
