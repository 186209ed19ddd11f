#!/usr/bin/env bash
# Shared by the payment tests: seeding a merchant's contracts, and connections that pay on them
# at once, each writing one line per call (the payment's id, or the refusal's code, or nothing
# once its connection is lost).
#   seed_contracts <dsn> <contracts> <remaining each>     (prints the merchant's token and id)
#   pay_at_once <dsn> <token> <user id> <connections> <calls each> <contracts> <folder>
#   check_payments <dsn> <folder> <unanswered>
#     (unanswered: how many calls may have been saved without their answer reaching the client,
#     one per connection cut off by a crash)

seed_contracts() {
  local dsn="$1" contracts="$2" remaining="$3"
  PGOPTIONS="-c client_min_messages=warning" psql -X -q -At -v ON_ERROR_STOP=1 "$dsn" <<SQL
SELECT test.account('m') \g /dev/null
INSERT INTO customers (id, user_id, cust_name)
SELECT ('00000000-0000-4000-8000-' || lpad(n::text, 12, '0'))::uuid, test.id('m'), 'زبون ' || n
  FROM generate_series(1, $contracts) n;
INSERT INTO installments (id, user_id, customer_id, total_with_interest, remaining_amount)
SELECT ('00000000-0000-4000-9000-' || lpad(n::text, 12, '0'))::uuid, test.id('m'),
       ('00000000-0000-4000-8000-' || lpad(n::text, 12, '0'))::uuid, $remaining, $remaining
  FROM generate_series(1, $contracts) n;
SELECT token || ' ' || id FROM test.accounts WHERE name = 'm';
SQL
}

pay_at_once() {
  local dsn="$1" token="$2" uid="$3" connections="$4" calls="$5" contracts="$6" folder="$7"
  local c pids=()
  for c in $(seq 1 "$connections"); do
    awk -v seed="$c" -v calls="$calls" -v contracts="$contracts" -v token="$token" -v uid="$uid" 'BEGIN {
      srand(seed)
      printf "SELECT set_config(%cvelto.token%c, %c%s%c, false) \\g /dev/null\n", 39, 39, 39, token, 39
      for (i = 0; i < calls; i++) {
        n = int(rand() * contracts) + 1
        amount = int(rand() * 300) + 1
        printf "SELECT coalesce(r->>%cpayment_id%c, r->>%cerror%c) FROM public.save_payment_tx_v2(" \
               "p_customer_id => %c00000000-0000-4000-8000-%012d%c, p_installment_id => %c00000000-0000-4000-9000-%012d%c, " \
               "p_payment_date => %c2026-12-16%c, p_amount_paid => %d, p_user_id => %c%s%c, p_due_date => %c2027-01-16%c) r;\n",
               39, 39, 39, 39, 39, n, 39, 39, n, 39, 39, 39, amount, 39, uid, 39, 39, 39
      }
    }' | PGOPTIONS="-c client_min_messages=warning -c synchronous_commit=on" \
      psql -X -q -At "$dsn" >"$folder/client-$c.out" 2>"$folder/client-$c.err" &
    pids+=($!)
  done
  wait "${pids[@]}" || true
}

# Every payment reported saved is there, and no other but the unanswered ones; no contract owes
# less than nothing; each contract's payments sum to what it no longer owes.
check_payments() {
  local dsn="$1" folder="$2" unanswered="$3"
  grep -h -E '^[0-9a-f]{8}-' "$folder"/client-*.out | sort >"$folder/reported" || true
  PGOPTIONS="-c client_min_messages=warning" psql -X -q -At -v ON_ERROR_STOP=1 "$dsn" <<SQL
CREATE TEMP TABLE reported (id uuid);
\copy reported FROM '$folder/reported'
SELECT test.eq((SELECT count(*) FROM reported r LEFT JOIN payments p USING (id) WHERE p.id IS NULL), 0::bigint,
               'payments reported saved are all there');
SELECT test.ok((SELECT count(*) FROM payments) - (SELECT count(*) FROM reported) BETWEEN 0 AND $unanswered,
               'no payment but those reported and those whose answer the crash cut off');
SELECT test.eq((SELECT count(*) FROM installments WHERE remaining_amount < 0), 0::bigint, 'none above what remains');
SELECT test.eq((SELECT count(*) FROM installments i
                 WHERE i.total_with_interest - i.remaining_amount
                       <> (SELECT coalesce(sum(amount_paid), 0) FROM payments p WHERE p.installment_id = i.id)),
               0::bigint, 'each contract''s payments sum to its total less what remains');
SELECT count(*) FROM reported \g /dev/null
SQL
}
