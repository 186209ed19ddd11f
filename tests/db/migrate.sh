#!/usr/bin/env bash
# The migration runner applies a file once: a second run changes nothing, and a database that has
# a migration this program does not know is refused rather than written by older rules.
set -euo pipefail
db="$VELTO_TEST_DB"
migrate="$VELTO_ROOT/scripts/pg-migrate.sh"
q() { psql -X -q -At -v ON_ERROR_STOP=1 "$db" "$@"; }

count="$(ls "$VELTO_ROOT"/db/migrations/[0-9]*.sql | wc -l)"
[ "$(q -c "SELECT count(*) FROM velto_private.schema_version")" = "$count" ] ||
  { echo "FAILED every file is recorded once" >&2; exit 1; }
again="$("$migrate" "$db")"
[ -z "$again" ] || { echo "FAILED a second run applied: $again" >&2; exit 1; }

q -c "INSERT INTO velto_private.schema_version (version, name) VALUES (9999, '9999_from_a_newer_build')"
if "$migrate" "$db" 2>/dev/null; then
  echo "FAILED a newer database was accepted" >&2
  exit 1
fi
