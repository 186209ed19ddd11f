-- A delegate's payment names its press by a request key, as the merchant's does: a retry after a
-- lost reply answers the first call's reply and writes no second payment. A delegate's session may
-- also tell its merchant's linked portal customer of the payment it took (send_notification, under
-- the checks the merchant's own notice meets), and calls no other edge function.

SET ROLE velto_owner;

-- As in 0018 (paid by a delegate's session only in its own name), with the request key of
-- save_payment_tx_v2.
DROP FUNCTION public.save_payment_delegate(text, text, text, numeric, text, text, text, text, text, numeric);
CREATE FUNCTION public.save_payment_delegate(p_customer_id text, p_installment_id text, p_payment_date text,
                                             p_amount_paid numeric, p_user_id text, p_due_date text,
                                             p_delegate_id text, p_notes text DEFAULT '',
                                             p_group_id text DEFAULT NULL,
                                             p_remaining_amount numeric DEFAULT NULL,
                                             p_request_key uuid DEFAULT NULL) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_own uuid := velto.delegate_id();
  v_reply jsonb;
BEGIN
  IF NOT velto_private.caller_is(p_user_id) THEN
    RETURN velto_private.refusal('user_id_mismatch');
  END IF;
  IF v_own IS NOT NULL AND v_own::text IS DISTINCT FROM pg_catalog.lower(pg_catalog.btrim(p_delegate_id)) THEN
    RETURN velto_private.refusal('delegate_mismatch');
  END IF;
  v_reply := velto_private.request_reply(p_request_key);
  IF v_reply IS NOT NULL THEN
    RETURN v_reply;
  END IF;
  RETURN velto_private.keep_reply(p_request_key,
    velto_private.save_payment(p_customer_id, p_installment_id, p_payment_date, p_amount_paid, p_user_id,
                               p_due_date, p_notes, p_group_id, p_remaining_amount, p_delegate_id, true));
END
$$;
GRANT EXECUTE ON FUNCTION
  public.save_payment_delegate(text, text, text, numeric, text, text, text, text, text, numeric, uuid)
  TO velto_server, velto_delegate;

-- As in 0006; a delegate's session calls send_notification only (velto.uid() is its merchant, so
-- the notice reaches that merchant's approved links alone), any other function is refused to it
-- as before this grant.
CREATE OR REPLACE FUNCTION velto.invoke_function(p_name text, p_body jsonb, p_sub_path text DEFAULT '') RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_phone text;
BEGIN
  IF p_name IS DISTINCT FROM 'send_notification' AND velto.delegate_id() IS NOT NULL THEN
    PERFORM velto_private.refuse('42501', 'permission denied for function ' || coalesce(p_name, ''));
  END IF;
  IF p_name = 'send_notification' THEN
    RETURN velto_private.send_notification(coalesce(p_body, '{}'));
  ELSIF p_name = 'otp' THEN
    v_phone := velto_private.otp_phone(p_body -> 'phone');
    IF p_sub_path = '/otp/send' THEN
      IF v_phone IS NULL THEN
        RETURN velto_private.reply(400, '{"error": "phone is required"}');
      END IF;
      RETURN velto_private.otp_send(v_phone);
    ELSIF p_sub_path = '/otp/verify' THEN
      IF v_phone IS NULL OR jsonb_typeof(p_body -> 'code') IS DISTINCT FROM 'string' THEN
        RETURN velto_private.reply(400, '{"error": "phone and code are required"}');
      END IF;
      RETURN velto_private.otp_verify(v_phone, btrim(p_body ->> 'code'));
    END IF;
    RETURN velto_private.reply(404, '{"error": "not found"}');
  END IF;
  RETURN velto_private.reply(404, '{"error": "function not found"}');
END
$$;
GRANT EXECUTE ON FUNCTION velto.invoke_function(text, jsonb, text) TO velto_delegate;

RESET ROLE;
