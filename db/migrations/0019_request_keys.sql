-- A write that adds money names its press by a request key, a UUID the device makes once per press
-- and sends again with each retry of it: a reply lost after the store committed must not let the
-- retry write a second payment, item or contract.
--  * Plain inserts (a new contract, a debt's item and payment) keep the key in the row, unique per
--    merchant; an insert whose key the merchant's rows hold already writes nothing and answers that
--    row (the server compiles it as ON CONFLICT … DO NOTHING and reads the row back). The key is the
--    insert's to write, never an update's.
--  * Procedures (save_payment_tx_v2) keep their first success's reply by the key; a call with a key
--    already kept answers that reply and runs nothing.
-- A debt's item or payment of 0 or less is refused whoever writes it, and the debt books' deletion
-- checks compare with the money tolerance (1e-6), as the embedded store's do.

SET ROLE velto_owner;

ALTER TABLE public.installments ADD COLUMN request_key uuid;
ALTER TABLE public.debt_entries ADD COLUMN request_key uuid;
ALTER TABLE public.debt_payments ADD COLUMN request_key uuid;
CREATE UNIQUE INDEX installments_user_id_request_key_key ON public.installments (user_id, request_key)
  WHERE request_key IS NOT NULL;
CREATE UNIQUE INDEX debt_entries_user_id_request_key_key ON public.debt_entries (user_id, request_key)
  WHERE request_key IS NOT NULL;
CREATE UNIQUE INDEX debt_payments_user_id_request_key_key ON public.debt_payments (user_id, request_key)
  WHERE request_key IS NOT NULL;

-- A key set free (or moved) would let a retry write again.
CREATE FUNCTION velto_private.request_key_kept() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NEW.request_key IS DISTINCT FROM OLD.request_key THEN
    PERFORM velto_private.refuse('42501', pg_catalog.format('the request key of a "%s" row is written once (%s)',
                                                            TG_TABLE_NAME, TG_TABLE_NAME || '_request_key_kept'));
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER installments_request_key_kept_upd BEFORE UPDATE OF request_key ON public.installments
  FOR EACH ROW EXECUTE FUNCTION velto_private.request_key_kept();
CREATE TRIGGER debt_entries_request_key_kept_upd BEFORE UPDATE OF request_key ON public.debt_entries
  FOR EACH ROW EXECUTE FUNCTION velto_private.request_key_kept();
CREATE TRIGGER debt_payments_request_key_kept_upd BEFORE UPDATE OF request_key ON public.debt_payments
  FOR EACH ROW EXECUTE FUNCTION velto_private.request_key_kept();

-- A debt's item or payment adds money: an amount of 0 or less is refused on insert and when the
-- amount is written (rows from before the rule keep what they hold), as the embedded store's
-- triggers refuse it. TG_ARGV[0] names the amount's column.
CREATE FUNCTION velto_private.debt_amount_positive() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF (pg_catalog.to_jsonb(NEW) ->> TG_ARGV[0])::numeric <= 0 THEN
    PERFORM velto_private.refuse('23514', pg_catalog.format('new row for relation "%s" violates check constraint "%s"',
                                                            TG_TABLE_NAME, TG_TABLE_NAME || '_' || TG_ARGV[0] || '_positive'));
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER debt_entries_amount_positive_ins BEFORE INSERT ON public.debt_entries
  FOR EACH ROW EXECUTE FUNCTION velto_private.debt_amount_positive('amount');
CREATE TRIGGER debt_entries_amount_positive_upd BEFORE UPDATE OF amount ON public.debt_entries
  FOR EACH ROW EXECUTE FUNCTION velto_private.debt_amount_positive('amount');
CREATE TRIGGER debt_payments_amount_paid_positive_ins BEFORE INSERT ON public.debt_payments
  FOR EACH ROW EXECUTE FUNCTION velto_private.debt_amount_positive('amount_paid');
CREATE TRIGGER debt_payments_amount_paid_positive_upd BEFORE UPDATE OF amount_paid ON public.debt_payments
  FOR EACH ROW EXECUTE FUNCTION velto_private.debt_amount_positive('amount_paid');

-- The portal's view of the contracts has every column of the table: the key reads as NULL.
DO $$
DECLARE
  v_columns text;
BEGIN
  SELECT string_agg(CASE
                      WHEN a.attname = ANY (velto_private.portal_columns('installments')) THEN format('r.%I', a.attname)
                      ELSE format('NULL::%s AS %I', pg_catalog.format_type(a.atttypid, a.atttypmod), a.attname)
                    END, ', ' ORDER BY a.attnum)
    INTO v_columns
    FROM pg_catalog.pg_attribute a
   WHERE a.attrelid = 'public.installments'::regclass AND a.attnum > 0 AND NOT a.attisdropped;
  EXECUTE format('CREATE OR REPLACE VIEW velto_portal.installments WITH (security_invoker = true) AS '
                 'SELECT %s FROM public.installments r', v_columns);
END
$$;

-- The replies kept by key: the owner's alone, read and written by the procedures only.
CREATE TABLE velto_private.request_replies (
  user_id uuid NOT NULL,
  request_key uuid NOT NULL,
  reply jsonb,
  created_at timestamptz NOT NULL DEFAULT clock_timestamp(),
  PRIMARY KEY (user_id, request_key)
);
REVOKE ALL ON velto_private.request_replies FROM PUBLIC;

-- Takes the caller's key for this call: NULL when the call is to run (no key, or a key not kept;
-- a concurrent call of the same key is waited for), else the reply of the call that succeeded
-- with it.
CREATE FUNCTION velto_private.request_reply(p_key uuid) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_uid uuid := velto.uid();
  v_reply jsonb;
BEGIN
  IF p_key IS NULL OR v_uid IS NULL THEN
    RETURN NULL;
  END IF;
  INSERT INTO velto_private.request_replies (user_id, request_key) VALUES (v_uid, p_key) ON CONFLICT DO NOTHING;
  IF FOUND THEN
    RETURN NULL;
  END IF;
  SELECT r.reply INTO v_reply FROM velto_private.request_replies r WHERE r.user_id = v_uid AND r.request_key = p_key;
  RETURN v_reply;
END
$$;

-- Keeps a success for the repeats of its key; a refusal wrote nothing and frees the key.
CREATE FUNCTION velto_private.keep_reply(p_key uuid, p_reply jsonb) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF p_key IS NOT NULL THEN
    IF (p_reply ->> 'success') IS NOT DISTINCT FROM 'true' THEN
      UPDATE velto_private.request_replies SET reply = p_reply WHERE user_id = velto.uid() AND request_key = p_key;
    ELSE
      DELETE FROM velto_private.request_replies WHERE user_id = velto.uid() AND request_key = p_key;
    END IF;
  END IF;
  RETURN p_reply;
END
$$;

DROP FUNCTION public.save_payment_tx_v2(text, text, text, numeric, text, text, text, text, numeric);
CREATE FUNCTION public.save_payment_tx_v2(p_customer_id text, p_installment_id text, p_payment_date text,
                                          p_amount_paid numeric, p_user_id text, p_due_date text,
                                          p_notes text DEFAULT '', p_group_id text DEFAULT NULL,
                                          p_remaining_amount numeric DEFAULT NULL,
                                          p_request_key uuid DEFAULT NULL) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_reply jsonb;
BEGIN
  IF NOT velto_private.caller_is(p_user_id) THEN
    RETURN velto_private.refusal('user_id_mismatch');
  END IF;
  v_reply := velto_private.request_reply(p_request_key);
  IF v_reply IS NOT NULL THEN
    RETURN v_reply;
  END IF;
  RETURN velto_private.keep_reply(p_request_key,
    velto_private.save_payment(p_customer_id, p_installment_id, p_payment_date, p_amount_paid, p_user_id,
                               p_due_date, p_notes, p_group_id, p_remaining_amount, NULL, false));
END
$$;
GRANT EXECUTE ON FUNCTION public.save_payment_tx_v2(text, text, text, numeric, text, text, text, text, numeric, uuid)
  TO velto_server;

-- What a debt page still owes, beyond the money tolerance.
CREATE OR REPLACE FUNCTION velto_private.debt_page_owes(p_page uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT (SELECT coalesce(sum(e.amount), 0) FROM public.debt_entries e WHERE e.page_id = p_page)
       - (SELECT coalesce(sum(p.amount_paid), 0) FROM public.debt_payments p WHERE p.page_id = p_page) > 0.000001
$$;

RESET ROLE;
