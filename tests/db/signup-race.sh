#!/usr/bin/env bash
# Two sign-ups at once for one phone proved once (the same phone under two e-mails): while the
# first is still open, the second waits for it and then finds the proof taken, so one proof never
# opens two accounts.
set -euo pipefail
db="$VELTO_TEST_DB"
q() { PGOPTIONS="-c client_min_messages=warning" psql -X -q -At -v ON_ERROR_STOP=1 "$db" "$@"; }

q -c "SELECT test.prove_phone('+9647701234567', '0', 'proof-1')" >/dev/null
# The first sign-up holds its transaction open a moment after claiming (long enough for a loaded
# machine to see it held and start the second).
q -c "SET ROLE velto_server" -c "BEGIN" -c "SELECT velto.sign_up('9647701234567@velto.app', 'Secret-123', 'proof-1')" \
  -c "SELECT pg_sleep(3)" -c "COMMIT" >/dev/null &
first=$!
for _ in $(seq 1 400); do
  held="$(q -c "SELECT count(*) FROM pg_stat_activity
                 WHERE datname = current_database() AND query = 'SELECT pg_sleep(3)' AND state = 'active'")"
  [ "$held" != 0 ] && break
  sleep 0.05
done
[ "$held" != 0 ] || { echo "FAILED the first sign-up never got under way" >&2; exit 1; }
second="$(q -c "SET ROLE velto_server" \
  -c "SELECT test.failure_message(\$\$SELECT velto.sign_up('9647701234567@other.app', 'Secret-123', 'proof-1')\$\$)")"
wait "$first"
[ "$second" = phone_not_verified ] || { echo "FAILED the second sign-up at once: got '$second'" >&2; exit 1; }
[ "$(q -c "SELECT count(*) FROM velto_private.users")" = 1 ] ||
  { echo "FAILED one proof opened one account" >&2; exit 1; }
