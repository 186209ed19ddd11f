-- The procedures answer as the embedded store's do: their replies, their refusals, and only ever
-- on the caller's own rows.

SELECT test.account('a'), test.account('b');
INSERT INTO customers (id, user_id, cust_name) VALUES ('00000000-0000-4000-8000-00000000000a', test.id('a'), 'زبون');
INSERT INTO groups (id, user_id, group_name) VALUES ('00000000-0000-4000-8000-0000000000a1', test.id('a'), 'مجموعة');
INSERT INTO installments (id, user_id, customer_id, group_id, item_type, sale_price, total_with_interest, remaining_amount)
VALUES ('00000000-0000-4000-8000-0000000000c1', test.id('a'), '00000000-0000-4000-8000-00000000000a',
        '00000000-0000-4000-8000-0000000000a1', 'ثلاجة', 800, 1000, 1000),
       -- an old row without a remaining amount: it owes its total less its payments
       ('00000000-0000-4000-8000-0000000000c2', test.id('a'), '00000000-0000-4000-8000-00000000000a', NULL,
        'مبردة', 400, 500, NULL);
INSERT INTO payments (installment_id, customer_id, user_id, amount_paid, payment_date, created_at)
VALUES ('00000000-0000-4000-8000-0000000000c2', '00000000-0000-4000-8000-00000000000a', test.id('a'), 200,
        '2026-01-01', now() - interval '1 day');
INSERT INTO delegates (id, user_id, username, isactive) VALUES
  ('00000000-0000-4000-8000-0000000000d1', test.id('a'), 'active', true),
  ('00000000-0000-4000-8000-0000000000d2', test.id('a'), 'inactive', false);
INSERT INTO delegates (id, user_id, username) VALUES ('00000000-0000-4000-8000-0000000000d3', test.id('b'), 'b''s');

CREATE TEMP TABLE pay (label text, contract text, customer text, amount numeric, user_name text, delegate text,
                       expected text, remaining numeric);
INSERT INTO pay VALUES
  ('a payment', 'c1', '0a', 300, 'a', NULL, NULL, 700),
  ('the same press twice', 'c1', '0a', 300, 'a', NULL, 'duplicate', 700),
  ('above what remains', 'c1', '0a', 701, 'a', NULL, 'amount_exceeds_remaining', 700),
  ('a negative amount', 'c1', '0a', -1, 'a', NULL, 'invalid_amount', 700),
  ('another customer', 'c1', '0b', 10, 'a', NULL, 'customer_mismatch', 700),
  ('in another''s name', 'c1', '0a', 10, 'b', NULL, 'user_id_mismatch', 700),
  ('the whole rest', 'c1', '0a', 700, 'a', NULL, NULL, 0),
  ('an old row: total less payments', 'c2', '0a', 301, 'a', NULL, 'amount_exceeds_remaining', NULL),
  ('an old row paid', 'c2', '0a', 300, 'a', NULL, NULL, 0),
  ('by an active delegate', 'c1', '0a', 0, 'a', 'd1', NULL, 0),
  ('by an inactive delegate', 'c1', '0a', 0, 'a', 'd2', 'delegate_inactive', 0),
  ('by another merchant''s delegate', 'c1', '0a', 0, 'a', 'd3', 'delegate_inactive', 0);
GRANT SELECT ON pay TO velto_server;

SET ROLE velto_server;
SELECT test.as_('a');

DO $$
DECLARE
  r record;
  v_reply jsonb;
BEGIN
  FOR r IN SELECT * FROM pay LOOP
    IF r.delegate IS NULL THEN
      v_reply := public.save_payment_tx_v2(
        p_customer_id => '00000000-0000-4000-8000-0000000000' || r.customer,
        p_installment_id => '00000000-0000-4000-8000-0000000000' || r.contract,
        p_payment_date => '2026-12-16', p_amount_paid => r.amount, p_user_id => test.id(r.user_name)::text,
        p_due_date => '2027-01-16', p_notes => '', p_group_id => NULL, p_remaining_amount => 12345);
    ELSE
      v_reply := public.save_payment_delegate(
        p_customer_id => '00000000-0000-4000-8000-0000000000' || r.customer,
        p_installment_id => '00000000-0000-4000-8000-0000000000' || r.contract,
        p_payment_date => '2026-12-16', p_amount_paid => r.amount, p_user_id => test.id(r.user_name)::text,
        p_due_date => '2027-01-16', p_group_id => 'null',
        p_delegate_id => '00000000-0000-4000-8000-0000000000' || r.delegate);
    END IF;
    PERFORM test.eq(v_reply ->> 'error', r.expected, r.label || ': ' || v_reply::text);
    PERFORM test.eq((v_reply ->> 'success')::boolean, r.expected IS NULL, r.label || ' success');
    IF r.expected IS NULL THEN
      PERFORM test.eq((v_reply ->> 'remaining_amount')::numeric, r.remaining, r.label || ' replies what remains');
      PERFORM test.eq((SELECT remaining_amount FROM installments WHERE id = ('00000000-0000-4000-8000-0000000000' || r.contract)::uuid),
                      r.remaining, r.label || ' leaves what remains');
    END IF;
  END LOOP;
END
$$;

-- The payment takes the stored group and the due date sent, whatever the screen's copy says; the
-- delegate's collection names its delegate.
SELECT test.eq((SELECT count(*) FROM payments WHERE installment_id = '00000000-0000-4000-8000-0000000000c1'
                  AND group_id = '00000000-0000-4000-8000-0000000000a1'), 3::bigint, 'payments take the stored group');
SELECT test.eq((SELECT due_date FROM installments WHERE id = '00000000-0000-4000-8000-0000000000c1'), '2027-01-16'::date,
               'the due date moves');
SELECT test.eq((SELECT count(*) FROM payments WHERE delegate_id = '00000000-0000-4000-8000-0000000000d1'), 1::bigint,
               'the delegate''s collection');

-- Arguments: a missing one is an unknown function; a value its type refuses is an error.
SELECT test.eq(test.fails($$SELECT public.save_payment_tx_v2(p_customer_id => 'x', p_installment_id => 'x')$$),
               '42883', 'missing arguments');
SELECT test.eq(test.fails(format($$SELECT public.save_payment_tx_v2(p_customer_id => 'x', p_installment_id => 'not-a-uuid',
  p_payment_date => '2026-12-16', p_amount_paid => 1, p_user_id => %L, p_due_date => '2026-12-16')$$, test.id('a'))),
               '22P02', 'an id that is no uuid');
SELECT test.eq(test.fails(format($$SELECT public.save_payment_tx_v2(p_customer_id => 'x',
  p_installment_id => '00000000-0000-4000-8000-0000000000c1', p_payment_date => '2026-02-30', p_amount_paid => 1,
  p_user_id => %L, p_due_date => '2026-12-16')$$, test.id('a'))), '22008', 'a date that is no calendar day');

-- Another merchant's contract and payments look exactly like missing ones.
SELECT test.as_('b');
SELECT test.eq(public.save_payment_tx_v2(p_customer_id => '00000000-0000-4000-8000-00000000000a',
  p_installment_id => '00000000-0000-4000-8000-0000000000c1', p_payment_date => '2026-12-16', p_amount_paid => 1,
  p_user_id => test.id('b')::text, p_due_date => '2026-12-16') ->> 'error', 'installment_not_found', 'b pays on a''s contract');
SELECT test.eq(public.restore_payment_tx((SELECT id::text FROM test.accounts LIMIT 0), test.id('b')::text) ->> 'error',
               'payment_not_found', 'no payment id');
RESET ROLE;
CREATE TEMP TABLE a_payment AS SELECT id::text FROM payments
 WHERE installment_id = '00000000-0000-4000-8000-0000000000c1' AND amount_paid = 300;
GRANT SELECT ON a_payment TO velto_server;
SET ROLE velto_server;
SELECT test.eq(public.restore_payment_tx((SELECT id FROM a_payment), test.id('b')::text) ->> 'error',
               'payment_not_found', 'b restores a''s payment');
SELECT test.eq(public.move_payment_to_trash((SELECT id FROM a_payment), test.id('b')::text) ->> 'error',
               'payment_not_found', 'b bins a''s payment');
SELECT test.eq(public.delete_installment_with_archive('00000000-0000-4000-8000-0000000000c1', test.id('b')::text) ->> 'error',
               'installment_not_found', 'b archives a''s contract');
SELECT test.eq(public.save_installment_edit('00000000-0000-4000-8000-0000000000c1', test.id('b')::text,
               '{"sale_price": 1, "total_with_interest": 2}') ->> 'error', 'installment_not_found', 'b edits a''s contract');
SELECT test.eq(public.delete_user_account(test.id('a')::text) ->> 'error', 'user_id_mismatch', 'b deletes a''s account');
SELECT test.as_(NULL);
SELECT test.eq(public.restore_payment_tx((SELECT id FROM a_payment), test.id('a')::text) ->> 'error',
               'user_id_mismatch', 'nobody restores a''s payment');

-- Undoing a payment owes its amount again; the bin takes a payment only off a paid contract.
SELECT test.as_('a');
SELECT test.eq(public.restore_payment_tx((SELECT id FROM a_payment), test.id('a')::text), '{"success": true}'::jsonb, 'restore');
SELECT test.eq((SELECT remaining_amount FROM installments WHERE id = '00000000-0000-4000-8000-0000000000c1'), 300::numeric,
               'the restored amount is owed again');
SELECT test.eq(public.move_payment_to_trash((SELECT id::text FROM payments WHERE installment_id = '00000000-0000-4000-8000-0000000000c1'
  AND amount_paid = 700), test.id('a')::text) ->> 'error', 'remaining_not_zero', 'the bin keeps payments of an open contract');
SELECT test.eq(public.move_payment_to_trash((SELECT id::text FROM payments WHERE installment_id = '00000000-0000-4000-8000-0000000000c2'
  AND amount_paid = 300), test.id('a')::text), '{"success": true}'::jsonb, 'a payment of a paid contract into the bin');
SELECT test.eq((SELECT type || ' ' || customer_name || ' ' || item_type FROM payments_delete), 'حذف الدفعة زبون مبردة',
               'the bin''s row');

-- An edit moves what is owed by the change of the total only, and keeps a log.
SELECT test.eq(public.save_installment_edit('00000000-0000-4000-8000-0000000000c1', test.id('a')::text,
               '{"sale_price": 800, "total_with_interest": 1100, "notes": "تعديل", "start_date": "2026-12-01T00:00:00.000"}'),
               '{"success": true, "remaining_amount": 400}'::jsonb, 'the edit replies what is owed');
SELECT test.eq((SELECT notes || ' ' || remaining_amount || ' ' || start_date FROM installments
                 WHERE id = '00000000-0000-4000-8000-0000000000c1'), 'تعديل 400 2026-12-01', 'the edited contract');
SELECT test.eq((SELECT (before_data ->> 'total_with_interest') || ' ' || (after_data ->> 'total_with_interest') || ' '
                       || (after_data ->> 'remaining_amount') FROM installments_edit_log), '1000 1100 400', 'the edit''s log');
SELECT test.eq(public.save_installment_edit('00000000-0000-4000-8000-0000000000c1', test.id('a')::text,
               '{"sale_price": 800, "total_with_interest": 1100, "user_id": "x"}') ->> 'error', 'invalid_changes',
               'an edit of a column that is not the form''s');
SELECT test.eq(public.save_installment_edit('00000000-0000-4000-8000-0000000000c1', test.id('a')::text,
               '{"sale_price": 800, "total_with_interest": 700}') ->> 'error', 'invalid_amount', 'a total below the price');
SELECT test.eq(test.fails(format($$SELECT public.save_installment_edit('00000000-0000-4000-8000-0000000000c1', %L,
               '{"sale_price": 800, "total_with_interest": 900, "due_date": "2026-02-30"}')$$, test.id('a'))), '22008',
               'an edited date that is no calendar day');

-- A finished contract goes into the archive with its payments; an open one stays.
SELECT test.eq(public.delete_installment_with_archive('00000000-0000-4000-8000-0000000000c1', test.id('a')::text) ->> 'error',
               'remaining_not_zero', 'an open contract is not archived');
SELECT test.eq(public.delete_installment_with_archive('00000000-0000-4000-8000-0000000000c2', test.id('a')::text),
               '{"success": true, "archived_payments": 1}'::jsonb, 'a paid contract into the archive');
SELECT test.eq((SELECT count(*) FROM installments_delete WHERE id = '00000000-0000-4000-8000-0000000000c2'), 1::bigint,
               'the archived contract');
SELECT test.eq((SELECT count(*) FROM payments WHERE installment_id = '00000000-0000-4000-8000-0000000000c2'), 0::bigint,
               'its payments left with it');

-- The merchant's payment rules hold in the procedures, whoever calls them; a refusal writes
-- nothing. Whatever the rules, a payment is dated no earlier than its contract's start day.
RESET ROLE;
INSERT INTO user_settings (user_id) VALUES (test.id('a'));
INSERT INTO installments (id, user_id, customer_id, item_type, sale_price, total_with_interest, remaining_amount,
                          start_date)
VALUES ('00000000-0000-4000-8000-0000000000c3', test.id('a'), '00000000-0000-4000-8000-00000000000a', 'غسالة', 800,
        1000, 1000, velto_private.merchant_today() - 30);
CREATE TEMP TABLE rule_pay (label text, rule text, day date, amount numeric, delegate text, expected text);
INSERT INTO rule_pay
SELECT label, rule, velto_private.merchant_today() + days, amount, delegate, expected FROM (VALUES
  ('the day before the start', NULL, -31, 10, NULL, 'payment_date_out_of_range'),
  ('the start day', NULL, -30, 10, NULL, NULL),
  ('a zero, rule on', 'no_zero_amount', 0, 0, NULL, 'zero_amount'),
  ('a zero by a delegate, rule on', 'no_zero_amount', 0, 0, 'd1', 'zero_amount'),
  ('yesterday, rule on', 'no_past_due_date', -1, 10, NULL, 'payment_date_not_today'),
  ('tomorrow by a delegate, rule on', 'no_past_due_date', 1, 10, 'd1', 'payment_date_not_today'),
  ('today, rule on', 'no_past_due_date', 0, 20, NULL, NULL),
  ('today again, rule on', 'limit_one_payment_per_day', 0, 30, NULL, 'one_payment_per_day'),
  ('today again by a delegate, rule on', 'limit_one_payment_per_day', 0, 30, 'd1', 'one_payment_per_day'),
  ('another day, rule on', 'limit_one_payment_per_day', -2, 30, NULL, NULL),
  ('today again, rule off', NULL, 0, 40, NULL, NULL)) v(label, rule, days, amount, delegate, expected);
GRANT SELECT ON rule_pay TO velto_server;
SET ROLE velto_server;
SELECT test.as_('a');
DO $$
DECLARE
  r record;
  v_reply jsonb;
  v_before bigint;
BEGIN
  FOR r IN SELECT * FROM rule_pay LOOP
    UPDATE user_settings SET no_zero_amount = r.rule IS NOT DISTINCT FROM 'no_zero_amount',
                             no_past_due_date = r.rule IS NOT DISTINCT FROM 'no_past_due_date',
                             limit_one_payment_per_day = r.rule IS NOT DISTINCT FROM 'limit_one_payment_per_day'
     WHERE user_id = velto.uid();
    v_before := (SELECT count(*) FROM payments WHERE installment_id = '00000000-0000-4000-8000-0000000000c3');
    IF r.delegate IS NULL THEN
      v_reply := public.save_payment_tx_v2(
        p_customer_id => '00000000-0000-4000-8000-00000000000a', p_installment_id => '00000000-0000-4000-8000-0000000000c3',
        p_payment_date => r.day::text, p_amount_paid => r.amount, p_user_id => velto.uid()::text,
        p_due_date => '2027-01-16');
    ELSE
      v_reply := public.save_payment_delegate(
        p_customer_id => '00000000-0000-4000-8000-00000000000a', p_installment_id => '00000000-0000-4000-8000-0000000000c3',
        p_payment_date => r.day::text, p_amount_paid => r.amount, p_user_id => velto.uid()::text,
        p_due_date => '2027-01-16', p_delegate_id => '00000000-0000-4000-8000-0000000000' || r.delegate);
    END IF;
    PERFORM test.eq(v_reply ->> 'error', r.expected, r.label || ': ' || v_reply::text);
    PERFORM test.eq((SELECT count(*) FROM payments WHERE installment_id = '00000000-0000-4000-8000-0000000000c3'),
                    v_before + CASE WHEN r.expected IS NULL THEN 1 ELSE 0 END, r.label || ': payments');
  END LOOP;
END
$$;
SELECT test.eq((SELECT remaining_amount FROM installments WHERE id = '00000000-0000-4000-8000-0000000000c3'), 900::numeric,
               'refused payments leave the remaining amount');

-- Sign-in by phone, before sign-in: any usual form; a merchant's phone gives no portal e-mail.
SELECT test.as_(NULL);
RESET ROLE;
CREATE TEMP TABLE a_phone AS SELECT phone FROM users_full_profile WHERE id = test.id('a');
GRANT SELECT ON a_phone TO velto_server;
SET ROLE velto_server;
SELECT test.eq(public.get_email_by_phone(f), substr(p.phone, 2) || '@velto.app', 'sign-in by ' || f)
  FROM a_phone p, LATERAL (VALUES (p.phone), (substr(p.phone, 2)), ('0' || substr(p.phone, 5)), (substr(p.phone, 5)),
                                  (' ' || p.phone || ' ')) v(f);
SELECT test.eq(public.get_customer_email_by_phone(phone), NULL, 'a merchant''s phone has no portal e-mail') FROM a_phone;
SELECT test.eq(public.get_email_by_phone('12345'), NULL, 'no phone');

-- An account deleted goes with everything it owns and its sessions, an owing debt page and a
-- portal link too.
SELECT test.as_('a');
INSERT INTO debt_books (id, user_id, name) VALUES ('00000000-0000-4000-8000-0000000000f1', velto.uid(), 'دفتر');
INSERT INTO debt_pages (id, user_id, book_id, client_id, page_number) VALUES ('00000000-0000-4000-8000-0000000000f2',
  velto.uid(), '00000000-0000-4000-8000-0000000000f1', '00000000-0000-4000-8000-00000000000a', 1);
INSERT INTO debt_entries (user_id, page_id, client_id, amount) VALUES (velto.uid(), '00000000-0000-4000-8000-0000000000f2',
  '00000000-0000-4000-8000-00000000000a', 50);
INSERT INTO customer_links (user_id, customer_table_id, phone) VALUES (velto.uid(), '00000000-0000-4000-8000-00000000000a',
  '07700000099');
SELECT test.eq(public.delete_user_account(test.id('a')::text, ' سبب '), '{"success": true}'::jsonb, 'delete the account');
RESET ROLE;
SELECT test.eq((SELECT count(*) FROM customers WHERE user_id = test.id('a')) + (SELECT count(*) FROM installments
                 WHERE user_id = test.id('a')) + (SELECT count(*) FROM delegates WHERE user_id = test.id('a'))
                 + (SELECT count(*) FROM debt_entries) + (SELECT count(*) FROM customer_links)
                 + (SELECT count(*) FROM payments_delete) + (SELECT count(*) FROM users_full_profile WHERE id = test.id('a')),
               0::bigint, 'the account''s rows are gone');
SELECT test.eq((SELECT count(*) FROM velto_private.sessions WHERE user_id = test.id('a')), 0::bigint, 'and its sessions');
SELECT test.eq((SELECT reason FROM velto_private.account_deletions), 'سبب', 'the reason is kept');
SELECT test.eq((SELECT count(*) FROM delegates WHERE user_id = test.id('b')), 1::bigint, 'b''s rows stay');
