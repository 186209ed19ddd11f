-- A payment named by its request key is taken once: a repeat of the key answers the first call's
-- reply, a refusal leaves the key free for the corrected press, and the kept replies are the
-- owner's alone. Older debt rows of 0 keep what they hold; new ones of 0 are refused.

SELECT test.account('a'), test.account('b');
INSERT INTO customers (id, user_id, cust_name) VALUES ('00000000-0000-4000-8000-00000000000a', test.id('a'), 'زبون');
INSERT INTO installments (id, user_id, customer_id, item_type, total_with_interest, remaining_amount, request_key)
VALUES ('00000000-0000-4000-8000-0000000000c1', test.id('a'), '00000000-0000-4000-8000-00000000000a', 'ثلاجة',
        1000, 1000, '22222222-2222-4222-8222-222222222222');
INSERT INTO debt_books (id, user_id, name) VALUES ('00000000-0000-4000-8000-0000000000b1', test.id('a'), 'دفتر');
INSERT INTO debt_pages (id, user_id, book_id) VALUES
  ('00000000-0000-4000-8000-0000000000e1', test.id('a'), '00000000-0000-4000-8000-0000000000b1');
-- A row from before the rule: a payment of 0.
ALTER TABLE debt_payments DISABLE TRIGGER debt_payments_amount_paid_positive_ins;
INSERT INTO debt_payments (id, user_id, page_id, amount_paid)
VALUES ('00000000-0000-4000-8000-0000000000f0', test.id('a'), '00000000-0000-4000-8000-0000000000e1', 0);
ALTER TABLE debt_payments ENABLE TRIGGER debt_payments_amount_paid_positive_ins;

CREATE FUNCTION test.pay(p_amount numeric, p_key uuid) RETURNS jsonb LANGUAGE sql AS $$
  SELECT public.save_payment_tx_v2(
    p_customer_id => '00000000-0000-4000-8000-00000000000a', p_installment_id => '00000000-0000-4000-8000-0000000000c1',
    p_payment_date => '2026-12-16', p_amount_paid => p_amount, p_user_id => test.id('a')::text,
    p_due_date => '2027-01-16', p_request_key => p_key)
$$;
GRANT EXECUTE ON FUNCTION test.pay(numeric, uuid) TO velto_server;

SET ROLE velto_server;
SELECT test.as_('a');

DO $$
DECLARE
  v_first jsonb;
  v_again jsonb;
BEGIN
  -- Refused: nothing written, and the key stays free for the corrected amount.
  PERFORM test.eq(test.pay(5000, '11111111-1111-4111-8111-111111111111') ->> 'error', 'amount_exceeds_remaining',
                  'a refusal');
  v_first := test.pay(300, '11111111-1111-4111-8111-111111111111');
  PERFORM test.eq(v_first ->> 'success', 'true', 'the corrected press');
  v_again := test.pay(300, '11111111-1111-4111-8111-111111111111');
  PERFORM test.eq(v_again, v_first, 'the repeat answers the first reply');
  PERFORM test.eq(test.rows('SELECT 1 FROM payments'), 1::bigint, 'one payment');
  PERFORM test.eq((SELECT remaining_amount FROM installments), 700::numeric, 'taken once');
  -- Without a key: as before (the same press a moment ago is a duplicate).
  PERFORM test.eq(test.pay(300, NULL) ->> 'error', 'duplicate', 'no key');
  PERFORM test.eq(test.fails($q$SELECT test.pay(10, 'not a key')$q$), '22P02', 'a key that is no UUID');
  -- The replies are the procedures' alone.
  PERFORM test.eq(test.fails('SELECT * FROM velto_private.request_replies'), '42501', 'the replies are hidden');
  PERFORM test.eq(test.fails('SELECT velto_private.request_reply(''11111111-1111-4111-8111-111111111111'')'),
                  '42501', 'the reply lookup is the owner''s');
  -- A stored 0 stays; a new or changed one is refused.
  PERFORM test.eq(test.rows($q$UPDATE debt_payments SET payment_note = 'x' WHERE amount_paid = 0$q$), 1::bigint,
                  'an older 0 is kept');
  PERFORM test.eq(test.fails($q$INSERT INTO debt_payments (user_id, page_id, amount_paid) VALUES
                  (test.id('a'), '00000000-0000-4000-8000-0000000000e1', 0)$q$), '23514', 'a new 0');
END
$$;

SELECT test.as_('b');
DO $$
BEGIN
  -- Another merchant's call with the same key is its own (and finds no contract of its own).
  PERFORM test.eq(public.save_payment_tx_v2(
    p_customer_id => '00000000-0000-4000-8000-00000000000a', p_installment_id => '00000000-0000-4000-8000-0000000000c1',
    p_payment_date => '2026-12-16', p_amount_paid => 300, p_user_id => test.id('b')::text,
    p_due_date => '2027-01-16', p_request_key => '11111111-1111-4111-8111-111111111111') ->> 'error',
    'installment_not_found', 'another merchant''s key');
END
$$;

SELECT test.as_('a');
DO $$
BEGIN
  -- The key is the insert's alone: freeing or moving it is refused as such.
  PERFORM test.eq(test.failure_message($q$UPDATE installments SET request_key = NULL$q$) LIKE
                  '%written once (installments_request_key_kept)', true, 'a contract''s key set free');
END
$$;

-- A delegate's payment is named by its key too: a repeat answers the first reply, another key pays again.
RESET ROLE;
INSERT INTO delegates (id, user_id, username, password, isactive)
VALUES ('00000000-0000-4000-8000-0000000000d1', test.id('a'), 'collector', pg_catalog.repeat('0', 64), true);
CREATE FUNCTION test.pay_by_delegate(p_amount numeric, p_key uuid) RETURNS jsonb LANGUAGE sql AS $$
  SELECT public.save_payment_delegate(
    p_customer_id => '00000000-0000-4000-8000-00000000000a', p_installment_id => '00000000-0000-4000-8000-0000000000c1',
    p_payment_date => '2026-12-16', p_amount_paid => p_amount, p_user_id => test.id('a')::text,
    p_due_date => '2027-01-16', p_delegate_id => '00000000-0000-4000-8000-0000000000d1', p_request_key => p_key)
$$;
GRANT EXECUTE ON FUNCTION test.pay_by_delegate(numeric, uuid) TO velto_server;
SET ROLE velto_server;
SELECT test.as_('a');
DO $$
DECLARE
  v_first jsonb;
BEGIN
  v_first := test.pay_by_delegate(100, '33333333-3333-4333-8333-333333333333');
  PERFORM test.eq(v_first ->> 'success', 'true', 'the delegate''s press');
  PERFORM test.eq(test.pay_by_delegate(100, '33333333-3333-4333-8333-333333333333'), v_first,
                  'the delegate''s repeat answers the first reply');
  PERFORM test.eq(test.rows('SELECT 1 FROM payments WHERE delegate_id IS NOT NULL'), 1::bigint,
                  'one payment of the delegate''s');
  PERFORM test.eq(test.pay_by_delegate(50, '44444444-4444-4444-8444-444444444444') ->> 'success', 'true',
                  'the delegate''s next press');
  PERFORM test.eq((SELECT remaining_amount FROM installments), 550::numeric, 'each taken once');
END
$$;
RESET ROLE;
