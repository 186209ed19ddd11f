#!/usr/bin/env bash
# Connections paying on the same contracts at once: every payment takes its turn on its contract,
# so none goes above what remains, none is lost and the sums hold.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/payments-load.sh"
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT

read -r token uid < <(seed_contracts "$VELTO_TEST_DB" 20 2000)
pay_at_once "$VELTO_TEST_DB" "$token" "$uid" 8 100 20 "$folder"
if grep -q . "$folder"/client-*.err; then
  cat "$folder"/client-*.err >&2
  exit 1
fi
check_payments "$VELTO_TEST_DB" "$folder" 0 >/dev/null
# The contracts were too small for every payment: the refusals show the turns were contested.
refused="$(cat "$folder"/client-*.out | grep -c amount_exceeds_remaining || true)"
[ "$refused" -gt 0 ] || { echo "FAILED no payment was refused: the contracts never ran out" >&2; exit 1; }
echo "$(wc -l <"$folder/reported") saved, $refused refused above what remains"
