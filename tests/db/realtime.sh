#!/usr/bin/env bash
# Realtime changes reach the channels of the accounts that may read the row, and only those:
# without secret columns, to a portal customer with only the columns the portal shows, with an
# update's short form, a large row by its key, which only its listener reads back.
set -euo pipefail
db="$VELTO_TEST_DB"
q() { PGOPTIONS="-c client_min_messages=warning" psql -X -q -At -v ON_ERROR_STOP=1 "$db" "$@"; }
out="$(mktemp)"
trap 'rm -f "$out"' EXIT

q -c "SELECT test.account('a'), test.account('b'), test.account('p', 'portal')" >/dev/null
channel() { q -c "SELECT velto_private.channel_for($1)"; }
chan_a="$(channel "test.id('a')::text")"
chan_b="$(channel "test.id('b')::text")"
chan_p="$(channel "test.id('p')::text")"
chan_all="$(channel "'broadcast'")"

# The channels are the caller's only, and nobody's before sign-in.
q -c "SET ROLE velto_server; SELECT test.as_('b');
      SELECT test.eq(velto.my_channels(), ARRAY['$chan_b', '$chan_all'], 'b''s channels');
      SELECT test.as_(NULL); SELECT test.eq(velto.my_channels(), NULL, 'nobody''s channels');" >/dev/null

# a's customer, linked to the portal customer p.
q -c "INSERT INTO customers (id, user_id, cust_name) VALUES ('00000000-0000-4000-8000-00000000000a', test.id('a'), 'زبون');
      INSERT INTO customer_links (user_id, customer_table_id, phone, is_active, customer_profile_id)
      SELECT test.id('a'), '00000000-0000-4000-8000-00000000000a', phone, true, id FROM \"Customer_full_profile\";
      SET ROLE velto_server; SELECT test.as_('p');
      -- The link starts pending (the phone's customer has signed up): the customer consents.
      SELECT test.eq(test.rows('UPDATE customer_links SET is_active = true'), 1::bigint, 'p consents');" >/dev/null

# One session listens on every channel and makes the changes, as a (its own notifications reach
# it too); each line it prints is a notification.
big="$(printf 'x%.0s' $(seq 1 9000))"
q >"$out" <<SQL
LISTEN "$chan_a"; LISTEN "$chan_b"; LISTEN "$chan_p"; LISTEN "$chan_all";
SET ROLE velto_server;
SELECT test.as_('a') \g /dev/null
INSERT INTO customers (id, user_id, cust_name, image1)
VALUES ('00000000-0000-4000-8000-0000000000a2', test.id('a'), 'بصورة', '$big');
UPDATE customers SET cust_note = 'ملاحظة' WHERE id = '00000000-0000-4000-8000-0000000000a2';
INSERT INTO delegates (user_id, username, password) VALUES (test.id('a'), 'علي', repeat('ab', 32));
INSERT INTO installments (id, user_id, customer_id, total_with_interest, remaining_amount)
VALUES ('00000000-0000-4000-8000-0000000000c1', test.id('a'), '00000000-0000-4000-8000-00000000000a', 100, 100);
SELECT public.save_payment_tx_v2(p_customer_id => '00000000-0000-4000-8000-00000000000a',
  p_installment_id => '00000000-0000-4000-8000-0000000000c1', p_payment_date => '2026-12-16', p_amount_paid => 40,
  p_user_id => test.id('a')::text, p_due_date => '2027-01-16') \g /dev/null
BEGIN; INSERT INTO customers (user_id, cust_name) VALUES (test.id('a'), 'rolled back'); ROLLBACK;
RESET ROLE;
INSERT INTO news (title, is_public) VALUES ('للجميع', true);
INSERT INTO news (title, target_user_id) VALUES ('لـ ب', test.id('b'));
SQL

python3 - "$out" "$chan_a" "$chan_b" "$chan_p" "$chan_all" <<'PY' >"$out.keys"
import json, re, sys
path, a, b, p, everyone = sys.argv[1:]
names = {a: "a", b: "b", p: "p", everyone: "all"}
got = {"a": [], "b": [], "p": [], "all": []}
for line in open(path, encoding="utf-8"):
    m = re.match(r'Asynchronous notification "(\w+)" with payload "(.*)" received from server process', line)
    if m:
        got[names[m.group(1)]].append(json.loads(m.group(2)))

def fail(why):
    sys.exit("FAILED " + why + ": " + json.dumps(got, ensure_ascii=False)[:3000])

def events(who):
    return [(n.get("type"), n.get("table")) if "key" not in n else ("KEY", None) for n in got[who]]

want_a = [("KEY", None), ("UPDATE", "customers"), ("INSERT", "delegates"), ("INSERT", "installments"),
          ("INSERT", "payments"), ("UPDATE", "installments")]
if events("a") != want_a:
    fail("a's channel has a's changes, in order")
if events("p") != [("INSERT", "installments"), ("INSERT", "payments"), ("UPDATE", "installments")]:
    fail("the linked portal customer's channel has the contract and its payment")
shown = {"installments": {"id", "customer_id", "item_type", "monthly_payment", "remaining_amount", "due_date",
                          "created_at"},
         "payments": {"id", "installment_id", "customer_id", "amount_paid", "payment_date", "created_at"}}
for n in got["p"]:
    for part in ("record", "old_record"):
        if {k for k, v in (n.get(part) or {}).items() if v is not None} - shown[n["table"]]:
            fail("the portal customer hears only what the portal shows of a contract or a payment")
if got["a"][3]["record"].get("total_with_interest") != 100 or got["a"][3]["record"].get("user_id") is None:
    fail("the merchant hears its whole contract")
if events("b") != [("INSERT", "news")] or got["b"][0]["record"]["title"] != "لـ ب":
    fail("b's channel has only the news addressed to b")
if events("all") != [("INSERT", "news")] or got["all"][0]["record"]["title"] != "للجميع":
    fail("the broadcast channel has the public news")
update = got["a"][1]
if "image1" in update["record"] or update["record"]["cust_note"] != "ملاحظة":
    fail("an update leaves out the picture it did not change")
if set(update["old_record"]) != {"id", "user_id", "cust_note"}:
    fail("an update's old record is its key, owner and changed values")
if "password" in got["a"][2]["record"] or got["a"][2]["record"]["username"] != "علي":
    fail("a delegate's digest is never in a change")
print(got["a"][0]["key"])
PY
key="$(cat "$out.keys")"
rm -f "$out.keys"

# The large change waits for its listener only.
q -c "SET ROLE velto_server; SELECT test.as_('a');
      SELECT test.eq(length(velto.realtime_payload($key) -> 'record' ->> 'image1'), 9000, 'a reads its large change back');
      SELECT test.eq(velto.realtime_payload($key) ->> 'table', 'customers', 'the large change''s table');
      SELECT test.as_('b'); SELECT test.eq(velto.realtime_payload($key), NULL, 'b reads nothing of a''s change');
      SELECT test.as_(NULL); SELECT test.eq(velto.realtime_payload($key), NULL, 'nobody reads a''s change');" >/dev/null

# Each portal customer hears only the rows its own approved links open: q's link to another of a's
# customers still waits, so q hears none of its payments; once a removes p's link, p hears no more
# of that customer's payments (only the link's removal).
q -c "SELECT test.account('q', 'portal', '+9647700000009')" >/dev/null
chan_q="$(channel "test.id('q')::text")"
q -c "INSERT INTO customers (id, user_id, cust_name) VALUES ('00000000-0000-4000-8000-00000000000c', test.id('a'), 'ينتظر');
      INSERT INTO installments (id, user_id, customer_id, total_with_interest, remaining_amount)
      VALUES ('00000000-0000-4000-8000-0000000000c2', test.id('a'), '00000000-0000-4000-8000-00000000000c', 100, 100);
      SET ROLE velto_server; SELECT test.as_('a');
      INSERT INTO customer_links (user_id, customer_table_id, phone)
      VALUES (test.id('a'), '00000000-0000-4000-8000-00000000000c', '07700000009');" >/dev/null
q >"$out" <<SQL
LISTEN "$chan_p"; LISTEN "$chan_q";
SET ROLE velto_server;
SELECT test.as_('a') \g /dev/null
INSERT INTO payments (user_id, customer_id, installment_id, amount_paid)
VALUES (test.id('a'), '00000000-0000-4000-8000-00000000000c', '00000000-0000-4000-8000-0000000000c2', 10);
DELETE FROM customer_links WHERE customer_table_id = '00000000-0000-4000-8000-00000000000a';
INSERT INTO payments (user_id, customer_id, installment_id, amount_paid)
VALUES (test.id('a'), '00000000-0000-4000-8000-00000000000a', '00000000-0000-4000-8000-0000000000c1', 10);
SQL
python3 - "$out" "$chan_p" "$chan_q" <<'PY'
import json, re, sys
path, p, q = sys.argv[1:]
got = {p: [], q: []}
for line in open(path, encoding="utf-8"):
    m = re.match(r'Asynchronous notification "(\w+)" with payload "(.*)" received from server process', line)
    if m:
        n = json.loads(m.group(2))
        got[m.group(1)].append((n.get("type"), n.get("table")))
if got[q]:
    sys.exit("FAILED a customer whose link waits hears nothing: %s" % got[q])
if got[p] != [("DELETE", "customer_links")]:
    sys.exit("FAILED an unlinked customer hears its link's end and no payment after it: %s" % got[p])
PY
