-- The reads the screens make often find their rows by an index, in the order they are shown,
-- rather than walking all of a merchant's rows: each case is a read and the index its plan uses.

SELECT test.account('a');
SELECT test.account('b');
INSERT INTO customers (id, user_id) VALUES ('00000000-0000-4000-8000-00000000000a', test.id('a')),
  ('00000000-0000-4000-8000-00000000000b', test.id('b'));
INSERT INTO installments (id, user_id, customer_id) VALUES
  ('00000000-0000-4000-8000-0000000000c1', test.id('a'), '00000000-0000-4000-8000-00000000000a');
-- Two years of a merchant's contracts, 5 a day, half of them paid off, among ten times as many of
-- another merchant's.
ALTER TABLE installments DISABLE TRIGGER velto_realtime;
INSERT INTO installments (user_id, customer_id, remaining_amount, start_date, due_date, created_at)
SELECT CASE WHEN n % 11 = 0 THEN test.id('a') ELSE test.id('b') END,
       CASE WHEN n % 11 = 0 THEN '00000000-0000-4000-8000-00000000000a'
            ELSE '00000000-0000-4000-8000-00000000000b' END::uuid,
       (n / 11 % 2) * 1000, date '2024-12-01' + n / 55, date '2025-01-01' + n / 55,
       timestamptz '2025-01-01' + n * interval '24 minutes'
  FROM generate_series(0, 730 * 55 - 1) n;
ALTER TABLE installments ENABLE TRIGGER velto_realtime;
ANALYZE installments;
-- A year of a merchant's payments, 60 a day (seeded without the realtime work).
ALTER TABLE payments DISABLE TRIGGER velto_realtime;
INSERT INTO payments (user_id, customer_id, installment_id, amount_paid, payment_date, created_at)
SELECT test.id('a'), '00000000-0000-4000-8000-00000000000a', '00000000-0000-4000-8000-0000000000c1', 1000,
       date '2026-01-01' + n / 60, timestamptz '2026-01-01' + n * interval '24 minutes'
  FROM generate_series(0, 365 * 60 - 1) n;
ALTER TABLE payments ENABLE TRIGGER velto_realtime;
ANALYZE payments;

-- `sorted`: the index gives the rows in their order (a late list's first page may be sorted by
-- the server when that is cheaper than walking the index).
CREATE TEMP TABLE reads (label text, query text, index text, sorted boolean);
INSERT INTO reads VALUES
  ('the day''s payments, newest first, a page of them',
   format($$SELECT id FROM payments WHERE user_id = %L AND payment_date = '2026-06-01'
            ORDER BY created_at DESC LIMIT 1000$$, test.id('a')),
   'payments_user_id_payment_date_created_at_idx', true),
  ('the late contracts, latest due day first, a page of them',
   format($$SELECT id FROM installments WHERE user_id = %L AND remaining_amount > 0 AND due_date < '2026-06-01'
            ORDER BY due_date DESC NULLS LAST LIMIT 1000$$, test.id('a')),
   'installments_user_id_due_date_idx', false),
  ('the contracts due on a day',
   format($$SELECT id FROM installments WHERE user_id = %L AND remaining_amount > 0 AND due_date = '2026-06-01'
            ORDER BY due_date DESC NULLS LAST LIMIT 1000$$, test.id('a')),
   'installments_user_id_due_date_idx', true),
  ('the contracts begun on a day',
   format($$SELECT id FROM installments WHERE user_id = %L AND start_date = '2025-06-01'
            ORDER BY start_date DESC NULLS LAST LIMIT 1000$$, test.id('a')),
   'installments_user_id_start_date_idx', true);
GRANT SELECT ON reads TO velto_server;

-- As the client reads, through its row rules.
SET ROLE velto_server;
SELECT test.as_('a');
DO $$
DECLARE
  r record;
  v_plan text;
BEGIN
  FOR r IN SELECT * FROM reads LOOP
    EXECUTE 'EXPLAIN (FORMAT JSON) ' || r.query INTO v_plan;
    PERFORM test.ok(v_plan LIKE '%"Index Name": "' || r.index || '"%', r.label || ' by ' || r.index || ': ' || v_plan);
    PERFORM test.ok(NOT r.sorted OR v_plan NOT LIKE '%"Node Type": "Sort"%', r.label || ' without a sort: ' || v_plan);
  END LOOP;
END
$$;
