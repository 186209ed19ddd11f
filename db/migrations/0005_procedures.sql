-- The store's procedures under the names, parameters and replies the embedded store gives them.
-- Each runs in its caller's transaction (one statement: one transaction), as the owner, and reads
-- the caller from velto.uid() only: p_user_id must name the caller, and another merchant's row
-- looks exactly like a missing one. A refusal is a reply ({"success": false, "error": …}); a
-- value the column's type does not take is an error, as in the embedded store.

SET ROLE velto_owner;

CREATE FUNCTION velto_private.refusal(p_code text) RETURNS jsonb
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
  SELECT jsonb_build_object('success', false, 'error', p_code)
$$;

-- An id sent as text: blank and "null" mean none.
CREATE FUNCTION velto_private.blank(p_text text) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
  SELECT p_text IS NULL OR btrim(p_text) IN ('', 'null')
$$;

-- Whether p_user_id names the signed-in caller.
CREATE FUNCTION velto_private.caller_is(p_user_id text) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
  SELECT u IS NOT NULL AND btrim(coalesce(p_user_id, '')) = u::text FROM (SELECT velto.uid() AS u) x
$$;

-- A payment on one of the caller's contracts, as the merchant takes it or (with a delegate) as
-- a delegate of the merchant collects it. The contract is locked first, so payments on one
-- contract take turns and each sees the remaining amount the one before left.
CREATE FUNCTION velto_private.save_payment(p_customer_id text, p_installment_id text, p_payment_date text,
                                           p_amount_paid numeric, p_user_id text, p_due_date text, p_notes text,
                                           p_group_id text, p_remaining_amount numeric, p_delegate_id text,
                                           p_by_delegate boolean) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog AS $$
DECLARE
  v_uid uuid := velto.uid();
  v_installment uuid;
  v_payment_date date;
  v_due_date date;
  v_contract record;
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

  SELECT i.customer_id, i.group_id, i.remaining_amount, i.total_with_interest INTO v_contract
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

CREATE FUNCTION public.save_payment_tx_v2(p_customer_id text, p_installment_id text, p_payment_date text,
                                          p_amount_paid numeric, p_user_id text, p_due_date text,
                                          p_notes text DEFAULT '', p_group_id text DEFAULT NULL,
                                          p_remaining_amount numeric DEFAULT NULL) RETURNS jsonb
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT velto_private.save_payment(p_customer_id, p_installment_id, p_payment_date, p_amount_paid, p_user_id,
                                    p_due_date, p_notes, p_group_id, p_remaining_amount, NULL, false)
$$;

CREATE FUNCTION public.save_payment_delegate(p_customer_id text, p_installment_id text, p_payment_date text,
                                             p_amount_paid numeric, p_user_id text, p_due_date text,
                                             p_delegate_id text, p_notes text DEFAULT '',
                                             p_group_id text DEFAULT NULL,
                                             p_remaining_amount numeric DEFAULT NULL) RETURNS jsonb
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT velto_private.save_payment(p_customer_id, p_installment_id, p_payment_date, p_amount_paid, p_user_id,
                                    p_due_date, p_notes, p_group_id, p_remaining_amount, p_delegate_id, true)
$$;

-- A payment undone: it goes, and its amount is owed again.
CREATE FUNCTION public.restore_payment_tx(p_payment_id text, p_user_id text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_uid uuid := velto.uid();
  v_payment uuid;
  v_installment uuid;
  v_amount numeric;
BEGIN
  IF NOT velto_private.caller_is(p_user_id) THEN
    RETURN velto_private.refusal('user_id_mismatch');
  END IF;
  v_payment := btrim(p_payment_id)::uuid;
  SELECT p.installment_id INTO v_installment FROM public.payments p WHERE p.id = v_payment AND p.user_id = v_uid;
  IF NOT FOUND THEN
    RETURN velto_private.refusal('payment_not_found');
  END IF;
  -- The contract first, in the order a payment takes its locks.
  PERFORM 1 FROM public.installments i WHERE i.id = v_installment AND i.user_id = v_uid FOR UPDATE;
  DELETE FROM public.payments p WHERE p.id = v_payment AND p.user_id = v_uid
  RETURNING p.installment_id, coalesce(p.amount_paid, 0) INTO v_installment, v_amount;
  IF NOT FOUND THEN
    RETURN velto_private.refusal('payment_not_found');
  END IF;
  UPDATE public.installments SET remaining_amount = coalesce(remaining_amount, 0) + v_amount
   WHERE id = v_installment AND user_id = v_uid;
  RETURN jsonb_build_object('success', true);
END
$$;

-- A payment into the bin. It may leave only a paid-off contract (or one that is gone), since the
-- bin gives nothing back to the customer.
CREATE FUNCTION public.move_payment_to_trash(p_payment_id text, p_user_id text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_uid uuid := velto.uid();
  v_payment uuid;
  v_row record;
BEGIN
  IF NOT velto_private.caller_is(p_user_id) THEN
    RETURN velto_private.refusal('user_id_mismatch');
  END IF;
  v_payment := btrim(p_payment_id)::uuid;
  SELECT i.id AS contract, i.remaining_amount INTO v_row
    FROM public.payments p
    LEFT JOIN public.installments i ON i.id = p.installment_id AND i.user_id = p.user_id
   WHERE p.id = v_payment AND p.user_id = v_uid
     FOR UPDATE OF p;
  IF NOT FOUND THEN
    RETURN velto_private.refusal('payment_not_found');
  END IF;
  IF v_row.contract IS NOT NULL AND coalesce(v_row.remaining_amount, 0) > 0 THEN
    RETURN velto_private.refusal('remaining_not_zero');
  END IF;
  INSERT INTO public.payments_delete (id, customer_name, item_type, payment_date, amount_paid, notes, created_at,
                                      delegate_id, user_id, group_name, date_delete, type)
  SELECT p.id, coalesce(c.cust_name, ''), coalesce(i.item_type, ''), p.payment_date, p.amount_paid, p.notes,
         p.created_at, p.delegate_id, p.user_id, g.group_name, localtimestamp, 'حذف الدفعة'
    FROM public.payments p
    LEFT JOIN public.customers c ON c.id = p.customer_id AND c.user_id = p.user_id
    LEFT JOIN public.installments i ON i.id = p.installment_id AND i.user_id = p.user_id
    LEFT JOIN public.groups g ON g.id = p.group_id AND g.user_id = p.user_id
   WHERE p.id = v_payment;
  DELETE FROM public.payments WHERE id = v_payment AND user_id = v_uid;
  RETURN jsonb_build_object('success', true);
END
$$;

-- A finished contract into the archive, with its payments: every payment is archived before any
-- is deleted, and the contract goes last.
CREATE FUNCTION public.delete_installment_with_archive(p_installment_id text, p_user_id text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_uid uuid := velto.uid();
  v_installment uuid;
  v_contract public.installments;
  v_customer_name text;
  v_group_name text;
  v_archived integer;
BEGIN
  IF NOT velto_private.caller_is(p_user_id) THEN
    RETURN velto_private.refusal('user_id_mismatch');
  END IF;
  v_installment := btrim(p_installment_id)::uuid;
  SELECT * INTO v_contract FROM public.installments i WHERE i.id = v_installment AND i.user_id = v_uid FOR UPDATE;
  IF NOT FOUND THEN
    RETURN velto_private.refusal('installment_not_found');
  END IF;
  -- A remaining amount that is missing counts as nothing left.
  IF coalesce(v_contract.remaining_amount, 0) > 0 THEN
    RETURN velto_private.refusal('remaining_not_zero');
  END IF;
  -- The names come from the merchant's own customer and group only.
  SELECT c.cust_name INTO v_customer_name FROM public.customers c
   WHERE c.id = v_contract.customer_id AND c.user_id = v_uid;
  SELECT g.group_name INTO v_group_name FROM public.groups g WHERE g.id = v_contract.group_id AND g.user_id = v_uid;

  INSERT INTO public.payments_delete (id, customer_name, item_type, payment_date, amount_paid, notes, created_at,
                                      delegate_id, user_id, group_name, date_delete, type)
  SELECT p.id, v_customer_name, v_contract.item_type, p.payment_date, p.amount_paid, p.notes, p.created_at,
         p.delegate_id, v_uid, v_group_name, localtimestamp, 'حذف القسط بالكامل'
    FROM public.payments p WHERE p.installment_id = v_installment AND p.user_id = v_uid;
  GET DIAGNOSTICS v_archived = ROW_COUNT;
  DELETE FROM public.payments WHERE installment_id = v_installment AND user_id = v_uid;

  INSERT INTO public.installments_delete (id, customer_name, sponsor_name, group_name, item_type, notes, sale_price,
                                          interest_rate, total_with_interest, monthly_payment, remaining_amount,
                                          start_date, due_date, user_id, created_at, image_base64, date_delete)
  VALUES (v_installment, v_customer_name, v_contract.sponsor_name, v_group_name, v_contract.item_type,
          v_contract.notes, v_contract.sale_price, v_contract.interest_rate, v_contract.total_with_interest,
          v_contract.monthly_payment, v_contract.remaining_amount, v_contract.start_date, v_contract.due_date, v_uid,
          v_contract.created_at, v_contract.image_base64, localtimestamp);
  DELETE FROM public.installments WHERE id = v_installment AND user_id = v_uid;
  RETURN jsonb_build_object('success', true, 'archived_payments', v_archived);
END
$$;

-- An edit of a contract with its log. The edit moves what is owed by the change of the total and
-- by nothing else: the row is read under its lock, so a payment taken while the form was open
-- keeps its effect. An old row without a remaining amount or a total owes the new total less the
-- payments the store holds.
CREATE FUNCTION public.save_installment_edit(p_installment_id text, p_user_id text, p_changes jsonb) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_uid uuid := velto.uid();
  v_editable text[] := ARRAY['item_type', 'sponsor_name', 'group_id', 'sale_price', 'interest_rate',
    'total_with_interest', 'monthly_payment', 'start_date', 'due_date', 'notes', 'remaining_amount', 'image_base64'];
  v_installment uuid;
  v_typed public.installments;
  v_changes jsonb;
  v_before public.installments;
  v_after public.installments;
  v_owed numeric;
BEGIN
  IF NOT velto_private.caller_is(p_user_id) THEN
    RETURN velto_private.refusal('user_id_mismatch');
  END IF;
  v_installment := btrim(p_installment_id)::uuid;
  IF jsonb_typeof(p_changes) IS DISTINCT FROM 'object' THEN
    RETURN velto_private.refusal('invalid_changes');
  END IF;
  -- Every value in the column's own type: a date that is no calendar day is refused here.
  v_typed := jsonb_populate_record(NULL::public.installments,
                                   (SELECT coalesce(jsonb_object_agg(k, v), '{}') FROM jsonb_each(p_changes) e(k, v)
                                     WHERE k = ANY (v_editable)));
  IF EXISTS (SELECT 1 FROM jsonb_object_keys(p_changes) k WHERE k <> ALL (v_editable)) THEN
    RETURN velto_private.refusal('invalid_changes');
  END IF;
  IF v_typed.sale_price IS NULL OR v_typed.sale_price <= 0 OR v_typed.total_with_interest IS NULL
     OR v_typed.total_with_interest < v_typed.sale_price THEN
    RETURN velto_private.refusal('invalid_amount');
  END IF;

  SELECT * INTO v_before FROM public.installments i WHERE i.id = v_installment AND i.user_id = v_uid FOR UPDATE;
  IF NOT FOUND THEN
    RETURN velto_private.refusal('installment_not_found');
  END IF;
  IF v_before.remaining_amount IS NOT NULL AND v_before.total_with_interest IS NOT NULL THEN
    v_owed := v_before.remaining_amount + v_typed.total_with_interest - v_before.total_with_interest;
  ELSE
    v_owed := v_typed.total_with_interest - (SELECT coalesce(sum(p.amount_paid), 0) FROM public.payments p
                                              WHERE p.installment_id = v_installment AND p.user_id = v_uid);
  END IF;
  v_changes := (SELECT jsonb_object_agg(k, to_jsonb(v_typed) -> k) FROM jsonb_object_keys(p_changes) k)
               || jsonb_build_object('remaining_amount', greatest(0, v_owed));
  v_after := jsonb_populate_record(v_before, v_changes);

  INSERT INTO public.installments_edit_log (installment_id, user_id, before_data, after_data, edited_at)
  VALUES (v_installment, v_uid, to_jsonb(v_before), v_changes, localtimestamp);
  UPDATE public.installments i
     SET (item_type, sponsor_name, group_id, sale_price, interest_rate, total_with_interest, monthly_payment,
          start_date, due_date, notes, remaining_amount, image_base64)
       = (v_after.item_type, v_after.sponsor_name, v_after.group_id, v_after.sale_price, v_after.interest_rate,
          v_after.total_with_interest, v_after.monthly_payment, v_after.start_date, v_after.due_date, v_after.notes,
          v_after.remaining_amount, v_after.image_base64)
   WHERE i.id = v_installment AND i.user_id = v_uid;
  RETURN jsonb_build_object('success', true, 'remaining_amount', greatest(0, v_owed));
END
$$;

-- The national number of an Iraqi mobile typed as "7…", "07…", "9647…" or "+9647…", else NULL.
CREATE FUNCTION velto_private.national_iraqi_number(p_raw text) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
  SELECT CASE
           WHEN r !~ '^[0-9]+$' THEN NULL
           WHEN length(r) = 13 AND r LIKE '9647%' THEN substr(r, 4)
           WHEN length(r) = 11 AND r LIKE '07%' THEN substr(r, 2)
           WHEN length(r) = 10 AND r LIKE '7%' THEN r
         END
    FROM (SELECT regexp_replace(btrim(coalesce(p_raw, '')), '^\+', '') AS r) x
$$;

-- The login e-mail of the account whose profile has the phone, for a sign-in by phone (before
-- sign-in). A phone held twice (a database from before that rule) resolves to neither.
CREATE FUNCTION velto_private.email_by_phone(p_table text, p_raw text) RETURNS text
LANGUAGE plpgsql STABLE SET search_path = pg_catalog AS $$
DECLARE
  v_national text := velto_private.national_iraqi_number(p_raw);
  v_emails text[];
BEGIN
  IF v_national IS NULL THEN
    RETURN NULL;
  END IF;
  EXECUTE format('SELECT array_agg(coalesce(nullif(btrim(p.email), ''''), u.email)) FROM (SELECT * FROM public.%I '
                 'WHERE phone = $1 LIMIT 2) p LEFT JOIN velto_private.users u ON u.id = p.id', p_table)
    INTO v_emails USING '+964' || v_national;
  IF coalesce(array_length(v_emails, 1), 0) <> 1 THEN
    RETURN NULL;
  END IF;
  RETURN nullif(v_emails[1], '');
END
$$;

CREATE FUNCTION public.get_email_by_phone(p_raw text) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT velto_private.email_by_phone('users_full_profile', p_raw)
$$;

CREATE FUNCTION public.get_customer_email_by_phone(p_raw text) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT velto_private.email_by_phone('Customer_full_profile', p_raw)
$$;

CREATE TABLE velto_private.account_deletions (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  user_id uuid NOT NULL,
  reason text,
  deleted_at timestamptz NOT NULL DEFAULT now()
);

-- The signed-in account and every row it owns, whatever id the client sends: each table with an
-- owner column, those whose rows refer to another's first (so no key refuses a delete), the
-- merchant's profile last.
CREATE FUNCTION public.delete_user_account(p_user_id text, p_reason text DEFAULT NULL) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_uid uuid := velto.uid();
  v_left oid[];
  v_next oid;
BEGIN
  IF NOT velto_private.caller_is(p_user_id) THEN
    RETURN velto_private.refusal('user_id_mismatch');
  END IF;
  SELECT array_agg(c.oid) INTO v_left
    FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
   WHERE n.nspname = 'public' AND c.relkind = 'r'
     AND EXISTS (SELECT 1 FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attname = 'user_id' AND NOT a.attisdropped);
  WHILE cardinality(v_left) > 0 LOOP
    -- A table no other remaining table refers to; in a cycle, any.
    SELECT t INTO v_next FROM unnest(v_left) t
     WHERE NOT EXISTS (SELECT 1 FROM pg_constraint k
                        WHERE k.contype = 'f' AND k.confrelid = t AND k.conrelid <> t AND k.conrelid = ANY (v_left))
     ORDER BY t LIMIT 1;
    v_next := coalesce(v_next, v_left[1]);
    EXECUTE format('DELETE FROM %s WHERE user_id = $1', v_next::regclass) USING v_uid;
    v_left := array_remove(v_left, v_next);
  END LOOP;
  DELETE FROM public.users_full_profile WHERE id = v_uid;
  INSERT INTO velto_private.account_deletions (user_id, reason)
  VALUES (v_uid, nullif(btrim(coalesce(p_reason, '')), ''));
  DELETE FROM velto_private.users WHERE id = v_uid;
  RETURN jsonb_build_object('success', true);
END
$$;

GRANT EXECUTE ON FUNCTION
  public.save_payment_tx_v2(text, text, text, numeric, text, text, text, text, numeric),
  public.save_payment_delegate(text, text, text, numeric, text, text, text, text, text, numeric),
  public.restore_payment_tx(text, text), public.move_payment_to_trash(text, text),
  public.delete_installment_with_archive(text, text), public.save_installment_edit(text, text, jsonb),
  public.get_email_by_phone(text), public.get_customer_email_by_phone(text), public.delete_user_account(text, text)
  TO velto_client;

RESET ROLE;
