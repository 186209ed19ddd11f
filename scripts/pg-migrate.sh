#!/usr/bin/env bash
# Brings a PostgreSQL database to this build's schema: applies each file of db/migrations/ that the
# database's version table does not list yet, in the order of its number, each in one transaction
# together with its line in the table. Two runs at once are safe (an advisory lock; the second
# skips what the first applied).
#
#   scripts/pg-migrate.sh [psql connection options or a connection string]
#   e.g. scripts/pg-migrate.sh "host=db.example.com dbname=velto user=postgres sslmode=verify-full"
#
# Run it as a superuser (0013 changes roles and the rights on PostgreSQL's own functions), never as
# velto_server.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${VELTO_MIGRATIONS_DIR:-$here/db/migrations}"

# The same text the program's migrator sends first.
BOOTSTRAP="CREATE SCHEMA IF NOT EXISTS velto_private;
CREATE TABLE IF NOT EXISTS velto_private.schema_version (
  version integer PRIMARY KEY,
  name text NOT NULL,
  applied_at timestamptz NOT NULL DEFAULT now()
);"
LOCK_KEY=7466108

psql_() { PGOPTIONS="${PGOPTIONS:-} -c client_min_messages=warning" psql -X -q -v ON_ERROR_STOP=1 "$@"; }

psql_ "$@" -c "$BOOTSTRAP"
applied="$(psql_ "$@" -At -c "SELECT version FROM velto_private.schema_version ORDER BY version")"

known=()
for file in "$dir"/[0-9][0-9][0-9][0-9]_*.sql; do
  [ -e "$file" ] || continue
  base="$(basename "$file" .sql)"
  known+=("$((10#${base%%_*}))")
done
for v in $applied; do
  found=0
  for k in "${known[@]}"; do [ "$k" = "$v" ] && found=1; done
  if [ "$found" = 0 ]; then
    echo "pg-migrate: the database has migration $v, which this program does not know: it is newer" >&2
    exit 1
  fi
done

for file in "$dir"/[0-9][0-9][0-9][0-9]_*.sql; do
  [ -e "$file" ] || continue
  base="$(basename "$file" .sql)"
  version="$((10#${base%%_*}))"
  if printf '%s\n' $applied | grep -qx "$version"; then
    continue
  fi
  # The file is applied only while its version is still missing once the lock is held.
  {
    echo "BEGIN;"
    echo "SELECT pg_advisory_xact_lock($LOCK_KEY);"
    echo "SELECT EXISTS (SELECT 1 FROM velto_private.schema_version WHERE version = $version) AS done \\gset"
    echo "\\if :done"
    echo "ROLLBACK;"
    echo "\\else"
    echo "\\i '$file'"
    echo "INSERT INTO velto_private.schema_version (version, name) VALUES ($version, '$base');"
    echo "COMMIT;"
    echo "\\endif"
  } | psql_ "$@" -f - >/dev/null
  echo "applied $base"
done
