#!/usr/bin/env bash
# Fifty connections pay 10,000 payments over 200 contracts of one merchant at once, on a cluster
# of this test's own that is killed in the middle (no shutdown, as a crash) and started again:
# every payment reported saved is there, none above what remains, the sums hold, and the
# connections made after the restart go on paying.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$root/tests/db/payments-load.sh"

if ! command -v pg_config >/dev/null || [ ! -x "$(pg_config --bindir)/initdb" ]; then
  if [ "${VELTO_PG_REQUIRED:-0}" = 1 ]; then
    echo "FAIL: VELTO_PG_REQUIRED=1 but PostgreSQL's server programs are not installed" >&2
    exit 1
  fi
  echo "SKIP: PostgreSQL's server programs are not installed"
  exit 77
fi

folder="$(mktemp -d)"
cluster="$("$root/scripts/pg-cluster.sh" start)"
eval "$cluster"
trap '"$root/scripts/pg-cluster.sh" stop "$VELTO_PG_DIR"; rm -rf "$folder"' EXIT
bindir="$(pg_config --bindir)"
owner="$PGUSER"
as_owner() { if [ "$(id -u)" -eq 0 ]; then runuser -u "$owner" -- "$@"; else "$@"; fi; }

createdb velto
dsn="host=$PGHOST port=$PGPORT user=$PGUSER dbname=velto"
"$root/scripts/pg-migrate.sh" "$dsn" >/dev/null
PGOPTIONS="-c client_min_messages=warning" psql -X -q -v ON_ERROR_STOP=1 "$dsn" -f "$root/tests/db/support.sql" >/dev/null
read -r token uid < <(seed_contracts "$dsn" 200 10000)
client="host=$PGHOST port=$PGPORT user=velto_server dbname=velto"

# The server dies once the first payments are in, while the connections are paying.
(
  for _ in $(seq 1 200); do
    n="$(psql -X -At "$dsn" -c "SELECT count(*) FROM payments" 2>/dev/null || echo 0)"
    [ "$n" -ge 1500 ] && break
    sleep 0.05
  done
  as_owner "$bindir/pg_ctl" -D "$VELTO_PG_DIR/data" -m immediate -w -s stop
) &
killer=$!
pay_at_once "$client" "$token" "$uid" 50 200 200 "$folder"
wait "$killer" || true
saved="$(cat "$folder"/client-*.out | grep -c -E '^[0-9a-f]{8}-' || true)"
[ "$saved" -lt 10000 ] || { echo "FAILED the server was not killed in the middle" >&2; exit 1; }

as_owner "$bindir/pg_ctl" -D "$VELTO_PG_DIR/data" -l "$VELTO_PG_DIR/data/server.log" -w -t 60 -s \
  -o "-c listen_addresses='' -c unix_socket_directories='$PGHOST' -p $PGPORT -c fsync=off -c max_connections=120" start
check_payments "$dsn" "$folder" 50 >/dev/null

# New connections go on where the old ones stopped.
mkdir "$folder/after"
pay_at_once "$client" "$token" "$uid" 10 100 200 "$folder/after"
cat "$folder"/after/client-*.out >"$folder/client-after.out"
if grep -q . "$folder"/after/client-*.err; then
  cat "$folder"/after/client-*.err >&2
  exit 1
fi
check_payments "$dsn" "$folder" 50 >/dev/null
echo "$saved payments reported before the kill, $(wc -l <"$folder/reported") in all, every one there"
