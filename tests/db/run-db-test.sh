#!/usr/bin/env bash
# Runs one test against a fresh database on the test cluster: the database gets every migration
# and the helpers of support.sql; then an .sql file runs in psql as the cluster's superuser (the
# file switches to velto_server itself), where a failed assertion stops it with its message, or an
# .sh file runs with VELTO_TEST_DB naming the database's connection string.
#
#   tests/db/run-db-test.sh <file.sql|file.sh>
#
# The cluster is the one VELTO_PG_TEST_DSN names (scripts/test.sh starts one). Without it the
# test is skipped (exit 77), unless VELTO_PG_REQUIRED=1 says the cluster must be there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
file="$1"

if [ -z "${VELTO_PG_TEST_DSN:-}" ]; then
  if [ "${VELTO_PG_REQUIRED:-0}" = 1 ]; then
    echo "FAIL: VELTO_PG_REQUIRED=1 but VELTO_PG_TEST_DSN names no cluster" >&2
    exit 1
  fi
  echo "SKIP: no PostgreSQL test cluster (eval \"\$(scripts/pg-cluster.sh start)\" first)"
  exit 77
fi

name="$(basename "$file")"
db="velto_t_${name%.*}_$$"
admin=("$VELTO_PG_TEST_DSN")
cleanup() { psql -X -q "${admin[@]}" -c "DROP DATABASE IF EXISTS \"$db\" WITH (FORCE)" >/dev/null 2>&1 || true; }
trap cleanup EXIT
psql -X -q "${admin[@]}" -c "CREATE DATABASE \"$db\"" >/dev/null
dsn="$VELTO_PG_TEST_DSN dbname=$db"
"$root/scripts/pg-migrate.sh" "$dsn" >/dev/null
PGOPTIONS="-c client_min_messages=warning" psql -X -q -v ON_ERROR_STOP=1 "$dsn" -f "$here/support.sql" >/dev/null
case "$file" in
*.sh) VELTO_TEST_DB="$dsn" VELTO_ROOT="$root" bash "$file" ;;
*) PGOPTIONS="-c client_min_messages=warning" psql -X -q -v ON_ERROR_STOP=1 -o /dev/null "$dsn" -f "$file" ;;
esac
