-- A delegate signs in as itself. Its sign-in (from the merchant's session on the merchant's device,
-- which it ends) answers a session of its own, naming the delegate and its merchant: velto.uid()
-- is the merchant, velto.delegate_id() the delegate. Its requests run as a role of their own,
-- velto_delegate, which reads what the delegate's window, its payment and its receipt read (the
-- merchant's contracts with their customers, groups and payments, the payment rules, the portal
-- links a payment notifies through, the payment message, the store header and print settings, its
-- own row) and writes only through save_payment_delegate, in its own name. Its realtime socket
-- listens on a channel of its own, which hears only the changes of those rows. A delegate switched off or removed has no session any more.
--
-- Roles and their memberships belong to the whole cluster: they are changed as the migrator's role
-- (a superuser), in turn with the other databases' migrations.

LOCK TABLE pg_catalog.pg_authid IN SHARE ROW EXCLUSIVE MODE;

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'velto_delegate') THEN
    BEGIN
      CREATE ROLE velto_delegate NOLOGIN;
    EXCEPTION WHEN duplicate_object OR unique_violation THEN
      NULL;
    END;
  END IF;
END
$$;
DO $$
BEGIN
  IF NOT pg_catalog.pg_has_role('velto_server', 'velto_delegate', 'MEMBER') THEN
    GRANT velto_delegate TO velto_server;
  END IF;
END
$$;

SET ROLE velto_owner;

-- A delegate's session: the merchant's account, and the delegate it was opened for. Removing the
-- delegate removes its sessions.
ALTER TABLE velto_private.sessions
  ADD COLUMN delegate_id uuid REFERENCES public.delegates (id) ON DELETE CASCADE;
CREATE INDEX sessions_delegate_id_idx ON velto_private.sessions (delegate_id) WHERE delegate_id IS NOT NULL;

-- The delegate the caller's session was opened for, or NULL for any other session.
CREATE FUNCTION velto.delegate_id() RETURNS uuid
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT s.delegate_id FROM velto_private.sessions s
   WHERE s.access_digest = velto_private.sha256_hex(nullif(pg_catalog.current_setting('velto.token', true), ''))
     AND s.access_expires_at > pg_catalog.now()
   LIMIT 1
$$;

-- As before, and velto_delegate for a delegate's session.
CREATE OR REPLACE FUNCTION velto.request_role() RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT CASE WHEN velto.delegate_id() IS NOT NULL THEN 'velto_delegate'
              WHEN EXISTS (SELECT 1 FROM public."Customer_full_profile" c WHERE c.id = u.uid)
               AND NOT EXISTS (SELECT 1 FROM public.users_full_profile m WHERE m.id = u.uid)
              THEN 'velto_portal' ELSE 'none' END
    FROM (SELECT velto.uid() AS uid) u
$$;

-- The session object, with the delegate of a delegate's session.
CREATE FUNCTION velto_private.delegate_session_json(p_session jsonb, p_delegate uuid) RETURNS jsonb
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT CASE WHEN p_delegate IS NULL THEN p_session
              ELSE p_session || pg_catalog.jsonb_build_object('delegate_id', p_delegate) END
$$;

-- The delegate's sign-in, from the signed-in merchant's session: one of that merchant's active
-- delegates, by its user name and password (kept as the SHA-256 digest of the trimmed password).
-- The merchant's session of this device ends; the delegate's begins.
CREATE FUNCTION velto.sign_in_delegate(p_username text, p_password text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_uid uuid := velto.uid();
  v_user velto_private.users;
  v_delegate uuid;
  v_access text := pg_catalog.encode(extensions.gen_random_bytes(32), 'hex');
  v_refresh text := pg_catalog.encode(extensions.gen_random_bytes(32), 'hex');
  v_expires timestamptz := pg_catalog.now() + interval '3600 seconds';
BEGIN
  IF v_uid IS NULL OR velto.delegate_id() IS NOT NULL
     OR NOT EXISTS (SELECT 1 FROM public.users_full_profile m WHERE m.id = v_uid) THEN
    PERFORM velto_private.auth_error('session_not_found', 'Auth session missing!');
  END IF;
  SELECT d.id INTO v_delegate FROM public.delegates d
   WHERE d.user_id = v_uid AND d.isactive
     AND d.username = pg_catalog.btrim(coalesce(p_username, ''), E' \t\n\r\f\v')
     AND d.password = velto_private.sha256_hex(pg_catalog.btrim(coalesce(p_password, ''), E' \t\n\r\f\v'));
  IF v_delegate IS NULL THEN
    RETURN velto_private.auth_refusal('invalid_credentials');
  END IF;
  SELECT * INTO v_user FROM velto_private.users WHERE id = v_uid;
  DELETE FROM velto_private.sessions
   WHERE access_digest = velto_private.sha256_hex(nullif(pg_catalog.current_setting('velto.token', true), ''));
  INSERT INTO velto_private.sessions (user_id, delegate_id, access_digest, refresh_digest, access_expires_at)
  VALUES (v_uid, v_delegate, velto_private.sha256_hex(v_access), velto_private.sha256_hex(v_refresh), v_expires);
  RETURN velto_private.delegate_session_json(velto_private.session_json(v_access, v_refresh, v_expires, v_user),
                                             v_delegate);
END
$$;

-- As before; a delegate's session is renewed as a delegate's.
CREATE OR REPLACE FUNCTION velto.refresh_session(p_refresh_token text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_access text := pg_catalog.encode(extensions.gen_random_bytes(32), 'hex');
  v_refresh text := pg_catalog.encode(extensions.gen_random_bytes(32), 'hex');
  v_expires timestamptz := pg_catalog.now() + interval '3600 seconds';
  v_user_id uuid;
  v_delegate uuid;
  v_user velto_private.users;
BEGIN
  UPDATE velto_private.sessions
     SET access_digest = velto_private.sha256_hex(v_access), refresh_digest = velto_private.sha256_hex(v_refresh),
         access_expires_at = v_expires, refreshed_at = pg_catalog.now()
   WHERE refresh_digest = velto_private.sha256_hex(p_refresh_token)
     AND coalesce(refreshed_at, created_at) > pg_catalog.now() - velto_private.refresh_lifetime()
  RETURNING user_id, delegate_id INTO v_user_id, v_delegate;
  IF v_user_id IS NULL THEN
    PERFORM velto_private.auth_error('session_not_found', 'Auth session missing!');
  END IF;
  SELECT * INTO v_user FROM velto_private.users WHERE id = v_user_id;
  RETURN velto_private.delegate_session_json(velto_private.session_json(v_access, v_refresh, v_expires, v_user),
                                             v_delegate);
END
$$;

-- A delegate switched off ends every session it has at once (a removed one takes its sessions
-- with it through the foreign key).
CREATE FUNCTION velto_private.delegate_switched_off() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  DELETE FROM velto_private.sessions WHERE delegate_id = NEW.id;
  RETURN NULL;
END
$$;
CREATE TRIGGER delegate_switched_off AFTER UPDATE OF isactive ON public.delegates
  FOR EACH ROW WHEN (NEW.isactive IS NOT TRUE) EXECUTE FUNCTION velto_private.delegate_switched_off();

-- As before, paid by a delegate's session only in its own name.
CREATE OR REPLACE FUNCTION public.save_payment_delegate(p_customer_id text, p_installment_id text, p_payment_date text,
                                                        p_amount_paid numeric, p_user_id text, p_due_date text,
                                                        p_delegate_id text, p_notes text DEFAULT '',
                                                        p_group_id text DEFAULT NULL,
                                                        p_remaining_amount numeric DEFAULT NULL) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_own uuid := velto.delegate_id();
BEGIN
  IF v_own IS NOT NULL AND v_own::text IS DISTINCT FROM pg_catalog.lower(pg_catalog.btrim(p_delegate_id)) THEN
    RETURN velto_private.refusal('delegate_mismatch');
  END IF;
  RETURN velto_private.save_payment(p_customer_id, p_installment_id, p_payment_date, p_amount_paid, p_user_id,
                                    p_due_date, p_notes, p_group_id, p_remaining_amount, p_delegate_id, true);
END
$$;

-- --- realtime: a delegate hears what it reads ---

-- A delegate's channel, named like an account's under the same secret.
CREATE FUNCTION velto_private.delegate_channel(p_delegate uuid) RETURNS text
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT velto_private.channel_for('delegate:' || p_delegate::text)
$$;

-- As before; a delegate's session listens on its delegate's channel, not on its merchant's.
CREATE OR REPLACE FUNCTION velto.my_channels() RETURNS text[]
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT CASE WHEN x.u IS NULL THEN NULL
              WHEN x.d IS NOT NULL THEN ARRAY[velto_private.delegate_channel(x.d), velto_private.channel_for('broadcast')]
              ELSE ARRAY[velto_private.channel_for(x.u::text), velto_private.channel_for('broadcast')] END
    FROM (SELECT velto.uid() AS u, velto.delegate_id() AS d) x
$$;

-- As before, and a change of a row a delegate reads reaches the delegate's channel too.
CREATE OR REPLACE FUNCTION velto_private.realtime_change() RETURNS trigger
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_row jsonb := to_jsonb(CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END);
  v_new jsonb;
  v_old jsonb;
  v_secrets text[] := coalesce(TG_ARGV, ARRAY[]::text[]);
  v_payload jsonb;
  v_readers uuid[] := ARRAY[]::uuid[];
  v_portal_readers uuid[] := ARRAY[]::uuid[];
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
      -- The portal customers of the approved links that name the row's customer.
      v_portal_readers := ARRAY(
        SELECT l.customer_profile_id FROM public.customer_links l
         WHERE l.customer_table_id = (v_row ->> 'customer_id')::uuid AND l.user_id = (v_row ->> 'user_id')::uuid
           AND l.is_active AND l.customer_profile_id IS NOT NULL
           AND l.customer_profile_id IS DISTINCT FROM (v_row ->> 'user_id')::uuid);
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
      v_readers := v_readers || ARRAY(SELECT l.user_id FROM public.customer_links l
                                       WHERE l.phone = v_row ->> 'phone' AND l.is_active);
    WHEN 'app_updates' THEN
      v_broadcast := true;
    ELSE
      NULL;
  END CASE;

  FOR v_reader IN SELECT DISTINCT r FROM unnest(v_readers) r WHERE r IS NOT NULL LOOP
    PERFORM velto_private.notify(velto_private.channel_for(v_reader::text), v_payload);
  END LOOP;
  -- The merchant's delegates that are signed in hear, each on its own channel, the rows of the
  -- merchant's that velto_delegate reads; a delegate's row reaches that delegate only.
  IF v_row ->> 'user_id' IS NOT NULL AND pg_catalog.has_any_column_privilege('velto_delegate', TG_RELID, 'SELECT') THEN
    FOR v_reader IN SELECT DISTINCT s.delegate_id FROM velto_private.sessions s
                     WHERE s.user_id = (v_row ->> 'user_id')::uuid AND s.delegate_id IS NOT NULL
                       AND (TG_TABLE_NAME <> 'delegates' OR s.delegate_id = (v_row ->> 'id')::uuid) LOOP
      PERFORM velto_private.notify(velto_private.delegate_channel(v_reader), v_payload);
    END LOOP;
  END IF;
  IF cardinality(v_portal_readers) > 0 THEN
    v_payload := jsonb_set(jsonb_set(v_payload, '{record}', coalesce(velto_private.portal_row(TG_TABLE_NAME, v_new), 'null')),
                           '{old_record}', coalesce(velto_private.portal_row(TG_TABLE_NAME, v_old), 'null'));
    FOR v_reader IN SELECT DISTINCT r FROM unnest(v_portal_readers) r WHERE r IS NOT NULL LOOP
      PERFORM velto_private.notify(velto_private.channel_for(v_reader::text), v_payload);
    END LOOP;
  END IF;
  IF v_broadcast THEN
    PERFORM velto_private.notify(velto_private.channel_for('broadcast'), v_payload);
  END IF;
  RETURN NULL;
END
$$;

RESET ROLE;

-- --- what velto_delegate reads: velto_server's columns of the tables the window and receipt show ---

DO $$
DECLARE
  v_server oid := (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = 'velto_server');
  v_tables text[] := ARRAY['installments', 'customers', 'groups', 'delegates', 'payments', 'user_settings',
                           'customer_links', 'WhatsappMesseges_tasded', 'print_settings', 'user_print_prefs',
                           'app_config', 'app_updates'];
  g record;
BEGIN
  FOR g IN
    SELECT '' AS columns, format('TABLE public.%I', c.relname) AS target
      FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace,
           pg_catalog.aclexplode(c.relacl) a
     WHERE a.grantee = v_server AND a.privilege_type = 'SELECT' AND n.nspname = 'public'
       AND c.relname = ANY (v_tables)
    UNION ALL
    SELECT format(' (%I)', att.attname), format('TABLE public.%I', c.relname)
      FROM pg_catalog.pg_attribute att JOIN pg_catalog.pg_class c ON c.oid = att.attrelid
           JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace, pg_catalog.aclexplode(att.attacl) a
     WHERE a.grantee = v_server AND a.privilege_type = 'SELECT' AND NOT att.attisdropped
       AND n.nspname = 'public' AND c.relname = ANY (v_tables)
  LOOP
    EXECUTE format('GRANT SELECT%s ON %s TO velto_delegate', g.columns, g.target);
  END LOOP;
END
$$;

SET ROLE velto_owner;

GRANT USAGE ON SCHEMA velto TO velto_delegate;
GRANT EXECUTE ON FUNCTION velto.uid(), velto.delegate_id(), velto.request_role(), velto.my_channels(),
  velto.current_user(), velto.sign_out() TO velto_delegate;
GRANT EXECUTE ON FUNCTION velto.delegate_id(), velto.sign_in_delegate(text, text) TO velto_server;
GRANT EXECUTE ON FUNCTION public.save_payment_delegate(text, text, text, numeric, text, text, text, text, text, numeric)
  TO velto_delegate;

DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['installments', 'customers', 'groups', 'payments', 'user_settings', 'customer_links',
                           'WhatsappMesseges_tasded', 'print_settings', 'user_print_prefs'] LOOP
    EXECUTE format('CREATE POLICY delegate_select ON public.%I FOR SELECT TO velto_delegate '
                   'USING (user_id = (SELECT velto.uid()))', t);
  END LOOP;
END
$$;
CREATE POLICY delegate_own ON public.delegates FOR SELECT TO velto_delegate
  USING (id = (SELECT velto.delegate_id()) AND user_id = (SELECT velto.uid()));
CREATE POLICY delegate_everyone ON public.app_config FOR SELECT TO velto_delegate USING (true);
CREATE POLICY delegate_everyone ON public.app_updates FOR SELECT TO velto_delegate USING (true);

RESET ROLE;
