-- The merchant's payment rules (user_settings) are the store's, not only the receive screen's: a
-- second device, a delegate or a hand-made request meets them as well. As in the embedded store
-- (services/PaymentProcedures), in this order, after the contract is locked:
--  - always: a payment date before 2000-01-01 (the first day the receive sheet offers) or before
--    the contract's start day is refused ("payment_date_out_of_range");
--  - no_past_due_date: the payment date is the merchant's today ("payment_date_not_today");
--  - limit_one_payment_per_day: no second payment of the contract on the same payment date
--    ("one_payment_per_day");
--  - no_zero_amount: the amount is above 0 ("zero_amount").
-- A rule holds only when its column is true. The contract's lock makes two payments of one
-- contract take turns, so the second sees the first's payment on that day.

SET ROLE velto_owner;

-- The merchants' calendar day: Iraq's (UTC+3 all year).
CREATE FUNCTION velto_private.merchant_today() RETURNS date
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT (pg_catalog.now() AT TIME ZONE 'Asia/Baghdad')::date
$$;

CREATE OR REPLACE FUNCTION velto_private.save_payment(p_customer_id text, p_installment_id text, p_payment_date text,
                                                      p_amount_paid numeric, p_user_id text, p_due_date text,
                                                      p_notes text, p_group_id text, p_remaining_amount numeric,
                                                      p_delegate_id text, p_by_delegate boolean) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_uid uuid := velto.uid();
  v_installment uuid;
  v_payment_date date;
  v_due_date date;
  v_contract record;
  v_rules record;
  v_delegate uuid;
  v_remaining numeric;
  v_payment uuid;
BEGIN
  IF NOT velto_private.caller_is(p_user_id) THEN
    RETURN velto_private.refusal('user_id_mismatch');
  END IF;
  IF p_amount_paid IS NULL OR p_amount_paid < 0 THEN
    RETURN velto_private.refusal('invalid_amount');
  END IF;
  v_payment_date := p_payment_date::date;
  v_due_date := p_due_date::date;
  v_installment := btrim(p_installment_id)::uuid;

  SELECT i.customer_id, i.group_id, i.remaining_amount, i.total_with_interest, i.start_date INTO v_contract
    FROM public.installments i WHERE i.id = v_installment AND i.user_id = v_uid FOR UPDATE;
  IF NOT FOUND THEN
    RETURN velto_private.refusal('installment_not_found');
  END IF;
  IF v_contract.customer_id::text IS DISTINCT FROM lower(btrim(p_customer_id)) THEN
    RETURN velto_private.refusal('customer_mismatch');
  END IF;
  -- The screen's copy of the group (and of the remaining amount) goes stale once the contract is
  -- edited: the payment takes the stored ones.

  IF p_by_delegate THEN
    v_delegate := btrim(p_delegate_id)::uuid;
    IF NOT EXISTS (SELECT 1 FROM public.delegates d WHERE d.id = v_delegate AND d.user_id = v_uid AND d.isactive) THEN
      RETURN velto_private.refusal('delegate_inactive');
    END IF;
  END IF;

  -- A payment dated before its contract began, or years before any contract of this system (a
  -- mistyped year), would sit outside every report and statement.
  IF v_payment_date < DATE '2000-01-01' OR v_payment_date < v_contract.start_date THEN
    RETURN velto_private.refusal('payment_date_out_of_range');
  END IF;

  -- Old rows may have no remaining amount; then it is what the payments leave of the price.
  v_remaining := v_contract.remaining_amount;
  IF v_remaining IS NULL THEN
    v_remaining := coalesce(v_contract.total_with_interest - (
      SELECT coalesce(sum(p.amount_paid), 0) FROM public.payments p
       WHERE p.installment_id = v_installment AND p.user_id = v_uid), 0);
  END IF;
  IF p_amount_paid > v_remaining THEN
    RETURN velto_private.refusal('amount_exceeds_remaining');
  END IF;

  SELECT coalesce(s.no_past_due_date, false) AS today_only,
         coalesce(s.limit_one_payment_per_day, false) AS one_a_day,
         coalesce(s.no_zero_amount, false) AS no_zero
    INTO v_rules
    FROM public.user_settings s WHERE s.user_id = v_uid;
  IF FOUND THEN
    IF v_rules.today_only AND v_payment_date IS DISTINCT FROM velto_private.merchant_today() THEN
      RETURN velto_private.refusal('payment_date_not_today');
    END IF;
    IF v_rules.one_a_day AND EXISTS (SELECT 1 FROM public.payments p
                                      WHERE p.installment_id = v_installment AND p.user_id = v_uid
                                        AND p.payment_date = v_payment_date) THEN
      RETURN velto_private.refusal('one_payment_per_day');
    END IF;
    IF v_rules.no_zero AND p_amount_paid <= 0 THEN
      RETURN velto_private.refusal('zero_amount');
    END IF;
  END IF;

  -- The same payment on the same contract a moment ago is the same press twice.
  IF EXISTS (SELECT 1 FROM public.payments p
              WHERE p.installment_id = v_installment AND p.user_id = v_uid AND p.payment_date = v_payment_date
                AND p.amount_paid = p_amount_paid AND p.created_at > clock_timestamp() - interval '5 seconds') THEN
    RETURN velto_private.refusal('duplicate');
  END IF;

  INSERT INTO public.payments (installment_id, customer_id, group_id, delegate_id, amount_paid, payment_date,
                               notes, user_id, created_at)
  VALUES (v_installment, v_contract.customer_id, v_contract.group_id, v_delegate, p_amount_paid, v_payment_date,
          coalesce(p_notes, ''), v_uid, clock_timestamp())
  RETURNING id INTO v_payment;
  v_remaining := v_remaining - p_amount_paid;
  UPDATE public.installments SET remaining_amount = v_remaining, due_date = v_due_date WHERE id = v_installment;
  RETURN jsonb_build_object('success', true, 'payment_id', v_payment, 'remaining_amount', v_remaining);
END
$$;

RESET ROLE;
