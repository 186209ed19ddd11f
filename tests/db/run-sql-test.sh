#!/usr/bin/env bash
# Runs one SQL test file against a fresh database on the test cluster: the database gets every
# migration, the helpers of support.sql, then the file, as the cluster's superuser (the file
# switches to velto_client itself). A failed assertion stops the file with its message.
#
#   tests/db/run-sql-test.sh <file.sql> [more psql options]
#
# The cluster is the one VELTO_PG_TEST_DSN names (scripts/test.sh starts one). Without it the
# test is skipped (exit 77), unless VELTO_PG_REQUIRED=1 says the cluster must be there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
file="$1"
shift

if [ -z "${VELTO_PG_TEST_DSN:-}" ]; then
  if [ "${VELTO_PG_REQUIRED:-0}" = 1 ]; then
    echo "FAIL: VELTO_PG_REQUIRED=1 but VELTO_PG_TEST_DSN names no cluster" >&2
    exit 1
  fi
  echo "SKIP: no PostgreSQL test cluster (eval \"\$(scripts/pg-cluster.sh start)\" first)"
  exit 77
fi

db="velto_t_$(basename "$file" .sql)_$$"
admin=("$VELTO_PG_TEST_DSN")
cleanup() { psql -X -q "${admin[@]}" -c "DROP DATABASE IF EXISTS \"$db\" WITH (FORCE)" >/dev/null 2>&1 || true; }
trap cleanup EXIT
psql -X -q "${admin[@]}" -c "CREATE DATABASE \"$db\"" >/dev/null
dsn="$VELTO_PG_TEST_DSN dbname=$db"
"$root/scripts/pg-migrate.sh" "$dsn" >/dev/null
PGOPTIONS="-c client_min_messages=warning" psql -X -q -v ON_ERROR_STOP=1 "$dsn" -f "$here/support.sql" >/dev/null
PGOPTIONS="-c client_min_messages=warning" psql -X -q -v ON_ERROR_STOP=1 -v dsn="$dsn" -o /dev/null "$dsn" "$@" -f "$file"
