-- Realtime changes and the edge functions. LISTEN has no access control: every account listens on
-- channels named by an HMAC of its id under a server secret, handed out only to the signed-in
-- account itself, and each change goes only to the channels of the accounts that may read the
-- row, without the columns no client reads.

SET ROLE velto_owner;

CREATE FUNCTION velto_private.channel_for(p_key text) RETURNS text
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
  SELECT 'v' || left(encode(extensions.hmac(convert_to(p_key, 'UTF8'), decode(s.value, 'hex'), 'sha256'), 'hex'), 40)
    FROM velto_private.settings s WHERE s.key = 'realtime_secret'
$$;

-- The caller's channels: its own, then the broadcast one (public news, the update notice).
CREATE FUNCTION velto.my_channels() RETURNS text[]
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT CASE WHEN u IS NULL THEN NULL
              ELSE ARRAY[velto_private.channel_for(u::text), velto_private.channel_for('broadcast')] END
    FROM (SELECT velto.uid() AS u) x
$$;

-- A payload too large for a notification (8,000 bytes) waits here for its listener to read it.
CREATE TABLE velto_private.realtime_payloads (
  key bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  channel text NOT NULL,
  payload jsonb NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX realtime_payloads_created_at_idx ON velto_private.realtime_payloads (created_at);

CREATE FUNCTION velto.realtime_payload(p_key bigint) RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT r.payload FROM velto_private.realtime_payloads r
   WHERE r.key = p_key AND r.channel = ANY (velto.my_channels())
$$;

CREATE FUNCTION velto_private.notify(p_channel text, p_payload jsonb) RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog AS $$
DECLARE
  v_text text := p_payload::text;
  v_key bigint;
BEGIN
  IF octet_length(v_text) > 7900 THEN
    INSERT INTO velto_private.realtime_payloads (channel, payload) VALUES (p_channel, p_payload) RETURNING key INTO v_key;
    -- Nobody reads a payload minutes after its notification: every 64th one sweeps the old ones.
    IF v_key % 64 = 0 THEN
      DELETE FROM velto_private.realtime_payloads WHERE created_at < now() - interval '10 minutes';
    END IF;
    v_text := jsonb_build_object('key', v_key)::text;
  END IF;
  PERFORM pg_notify(p_channel, v_text);
END
$$;

-- One row change to everyone who may read the row. The trigger's arguments name the table's
-- secret columns. As the embedded feed: an update's record leaves out pictures it did not change,
-- and its old record holds the key, the owner and the values that changed.
CREATE FUNCTION velto_private.realtime_change() RETURNS trigger
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_row jsonb := to_jsonb(CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END);
  v_new jsonb;
  v_old jsonb;
  v_secrets text[] := coalesce(TG_ARGV, ARRAY[]::text[]);
  v_payload jsonb;
  v_readers uuid[] := ARRAY[]::uuid[];
  v_broadcast boolean := false;
  v_reader uuid;
BEGIN
  IF TG_OP <> 'DELETE' THEN
    v_new := v_row - v_secrets;
  END IF;
  IF TG_OP = 'DELETE' THEN
    v_old := v_row - v_secrets;
  ELSIF TG_OP = 'UPDATE' THEN
    v_old := to_jsonb(OLD) - v_secrets;
  END IF;
  IF TG_OP = 'UPDATE' THEN
    v_new := v_new - coalesce((SELECT array_agg(k) FROM jsonb_each(v_new) e(k, v)
                                WHERE k LIKE '%image%' AND v = v_old -> k), ARRAY[]::text[]);
    v_old := (SELECT jsonb_object_agg(k, v) FROM jsonb_each(v_old) e(k, v)
               WHERE k IN ('id', 'user_id') OR v IS DISTINCT FROM v_row -> k);
  END IF;
  v_payload := jsonb_build_object('type', TG_OP, 'schema', 'public', 'table', TG_TABLE_NAME,
                                  'commit_timestamp', to_jsonb(now()), 'record', v_new, 'old_record', v_old);

  IF v_row ? 'user_id' AND v_row ->> 'user_id' IS NOT NULL THEN
    v_readers := v_readers || (v_row ->> 'user_id')::uuid;
  END IF;
  CASE TG_TABLE_NAME
    WHEN 'users_full_profile', 'Customer_full_profile' THEN
      v_readers := v_readers || (v_row ->> 'id')::uuid;
    WHEN 'installments', 'payments' THEN
      -- The portal customers of the active links that name the row's customer.
      v_readers := v_readers || ARRAY(
        SELECT l.customer_profile_id FROM public.customer_links l
         WHERE l.customer_table_id = (v_row ->> 'customer_id')::uuid AND l.user_id = (v_row ->> 'user_id')::uuid
           AND l.is_active AND l.customer_profile_id IS NOT NULL);
    WHEN 'customer_links' THEN
      IF v_row ->> 'customer_profile_id' IS NOT NULL THEN
        v_readers := v_readers || (v_row ->> 'customer_profile_id')::uuid;
      END IF;
    WHEN 'news', 'newsCustomer' THEN
      IF (v_row ->> 'is_public')::boolean THEN
        v_broadcast := true;
      ELSIF v_row ->> 'target_user_id' IS NOT NULL THEN
        v_readers := v_readers || (v_row ->> 'target_user_id')::uuid;
      END IF;
    WHEN 'customer_feedback' THEN
      IF v_row ->> 'customer_id' IS NOT NULL THEN
        v_readers := v_readers || (v_row ->> 'customer_id')::uuid;
      END IF;
    WHEN 'customer_sessions' THEN
      v_readers := v_readers || ARRAY(SELECT l.user_id FROM public.customer_links l WHERE l.phone = v_row ->> 'phone');
    WHEN 'app_updates' THEN
      v_broadcast := true;
    ELSE
      NULL;
  END CASE;

  FOR v_reader IN SELECT DISTINCT r FROM unnest(v_readers) r WHERE r IS NOT NULL LOOP
    PERFORM velto_private.notify(velto_private.channel_for(v_reader::text), v_payload);
  END LOOP;
  IF v_broadcast THEN
    PERFORM velto_private.notify(velto_private.channel_for('broadcast'), v_payload);
  END IF;
  RETURN NULL;
END
$$;

DO $$
DECLARE
  t record;
BEGIN
  FOR t IN
    SELECT c.relname AS name,
           coalesce((SELECT string_agg(quote_literal(a.attname), ', ') FROM pg_attribute a
                      WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
                        AND (c.relname, a.attname) IN (('users_full_profile', 'password_hash'),
                                                       ('Customer_full_profile', 'password_hash'),
                                                       ('delegates', 'password'), ('customer_accounts', 'password'))),
                    '') AS secrets
      FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
     WHERE n.nspname = 'public' AND c.relkind = 'r'
  LOOP
    EXECUTE format('CREATE TRIGGER velto_realtime AFTER INSERT OR UPDATE OR DELETE ON public.%I '
                   'FOR EACH ROW EXECUTE FUNCTION velto_private.realtime_change(%s)', t.name, t.secrets);
  END LOOP;
END
$$;

-- --- edge functions ---

CREATE TABLE velto_private.function_notices (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  sender_id uuid NOT NULL,
  target_id uuid NOT NULL,
  title text NOT NULL,
  message text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);

-- Codes are kept as their HMAC under a salt of their own, per stored phone form, so "07…" and
-- "+9647…" share their limits.
CREATE TABLE velto_private.otp_codes (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  phone text NOT NULL,
  salt text NOT NULL,
  code_digest text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  expires_at timestamptz NOT NULL,
  attempts integer NOT NULL DEFAULT 0,
  consumed boolean NOT NULL DEFAULT false,
  verified_at timestamptz
);
CREATE INDEX otp_codes_phone_idx ON velto_private.otp_codes (phone, created_at);

CREATE FUNCTION velto_private.reply(p_status integer, p_body jsonb) RETURNS jsonb
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
  SELECT jsonb_build_object('status', p_status, 'body', p_body)
$$;

-- Only a portal customer who approved the merchant's link receives its notices; it gets them on
-- its channel as they are recorded.
CREATE FUNCTION velto_private.send_notification(p_body jsonb) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog AS $$
DECLARE
  v_uid uuid := velto.uid();
  v_target text := p_body ->> 'user_id';
  v_notice velto_private.function_notices;
BEGIN
  IF v_uid IS NULL THEN
    RETURN velto_private.reply(401, '{"error": "unauthorized"}');
  END IF;
  IF jsonb_typeof(p_body -> 'user_id') IS DISTINCT FROM 'string' OR btrim(v_target) = ''
     OR jsonb_typeof(p_body -> 'title') IS DISTINCT FROM 'string'
     OR jsonb_typeof(p_body -> 'message') IS DISTINCT FROM 'string' THEN
    RETURN velto_private.reply(400, '{"error": "user_id, title and message are required"}');
  END IF;
  IF NOT EXISTS (SELECT 1 FROM public.customer_links l JOIN public."Customer_full_profile" c ON c.id = l.customer_profile_id
                  WHERE l.customer_profile_id::text = v_target AND l.user_id = v_uid AND l.is_active) THEN
    RETURN velto_private.reply(403, '{"error": "not allowed"}');
  END IF;
  INSERT INTO velto_private.function_notices (sender_id, target_id, title, message)
  VALUES (v_uid, v_target::uuid, p_body ->> 'title', p_body ->> 'message') RETURNING * INTO v_notice;
  PERFORM velto_private.notify(velto_private.channel_for(v_target),
    jsonb_build_object('type', 'NOTIFICATION', 'id', v_notice.id, 'title', v_notice.title, 'message', v_notice.message,
                       'sender_id', v_notice.sender_id, 'created_at', to_jsonb(v_notice.created_at)));
  RETURN velto_private.reply(200, jsonb_build_object('success', true, 'id', v_notice.id));
END
$$;

CREATE FUNCTION velto_private.otp_phone(p_value jsonb) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
  SELECT CASE WHEN jsonb_typeof(p_value) = 'string'
              THEN '+964' || velto_private.national_iraqi_number(p_value #>> '{}') END
$$;

-- A new code replaces the ones sent before. The code itself is kept nowhere: it goes to the SMS
-- gateway's channel (whose name only the operator can derive) and is gone.
CREATE FUNCTION velto_private.otp_send(p_phone text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog AS $$
DECLARE
  v_count integer;
  v_last timestamptz;
  v_code text;
  v_salt text := encode(extensions.gen_random_bytes(16), 'hex');
BEGIN
  PERFORM pg_advisory_xact_lock(hashtext('velto.otp:' || p_phone));
  SELECT count(*), max(created_at) INTO v_count, v_last FROM velto_private.otp_codes
   WHERE phone = p_phone AND created_at > clock_timestamp() - interval '1 hour';
  IF v_count >= 5 THEN
    RETURN velto_private.reply(429, '{"error": "too many codes sent to this phone, try again later"}');
  END IF;
  IF v_last IS NOT NULL AND clock_timestamp() - v_last < interval '60 seconds' THEN
    RETURN velto_private.reply(429, '{"error": "wait before asking for another code"}');
  END IF;
  v_code := lpad((('x' || encode(extensions.gen_random_bytes(4), 'hex'))::bit(32)::bigint % 1000000)::text, 6, '0');
  UPDATE velto_private.otp_codes SET consumed = true WHERE phone = p_phone AND NOT consumed;
  INSERT INTO velto_private.otp_codes (phone, salt, code_digest, created_at, expires_at)
  VALUES (p_phone, v_salt, encode(extensions.hmac(v_code, v_salt, 'sha256'), 'hex'), clock_timestamp(),
          clock_timestamp() + interval '5 minutes');
  PERFORM pg_notify(velto_private.channel_for('otp-gateway'), jsonb_build_object('phone', p_phone, 'code', v_code)::text);
  RETURN velto_private.reply(200, '{"success": true}');
END
$$;

CREATE FUNCTION velto_private.otp_verify(p_phone text, p_code text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog AS $$
DECLARE
  v_row velto_private.otp_codes;
  v_match boolean;
BEGIN
  SELECT * INTO v_row FROM velto_private.otp_codes WHERE phone = p_phone AND NOT consumed ORDER BY id DESC LIMIT 1
    FOR UPDATE;
  IF NOT FOUND OR clock_timestamp() >= v_row.expires_at THEN
    RETURN velto_private.reply(200, '{"valid": false}');
  END IF;
  IF v_row.attempts >= 5 THEN
    RETURN velto_private.reply(429, '{"error": "too many attempts, ask for a new code"}');
  END IF;
  v_match := encode(extensions.hmac(p_code, v_row.salt, 'sha256'), 'hex') = v_row.code_digest;
  UPDATE velto_private.otp_codes
     SET attempts = attempts + 1, consumed = consumed OR v_match,
         verified_at = CASE WHEN v_match THEN clock_timestamp() ELSE verified_at END
   WHERE id = v_row.id;
  RETURN velto_private.reply(200, jsonb_build_object('valid', v_match));
END
$$;

-- The edge functions: {"status": …, "body": …} as the embedded store's functions answer.
CREATE FUNCTION velto.invoke_function(p_name text, p_body jsonb, p_sub_path text DEFAULT '') RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_phone text;
BEGIN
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

CREATE FUNCTION velto.phone_verified_recently(p_phone text, p_within_seconds integer) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT EXISTS (SELECT 1 FROM velto_private.otp_codes c
                  WHERE c.phone = velto_private.otp_phone(to_jsonb(p_phone))
                    AND c.verified_at >= now() - make_interval(secs => p_within_seconds))
$$;

-- The channel the operator's SMS gateway listens on for the codes to send. Not for clients.
CREATE FUNCTION velto.otp_gateway_channel() RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT velto_private.channel_for('otp-gateway')
$$;

GRANT EXECUTE ON FUNCTION velto.my_channels(), velto.realtime_payload(bigint), velto.invoke_function(text, jsonb, text),
  velto.phone_verified_recently(text, integer) TO velto_client;

RESET ROLE;
