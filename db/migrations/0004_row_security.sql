-- Who may see and write which rows, as the embedded store's row rules say, for the one role
-- clients use. The owner's own policy lets the store's procedures and triggers (SECURITY DEFINER,
-- each with its own checks) reach every row; row security is forced, so even the owner goes
-- through a policy. Secret columns (digests) are not readable at all: a client compares with
-- them, or learns whether one is set, through the functions at the end.

SET ROLE velto_owner;

-- Whether the caller has a merchant's (or a portal customer's) profile. Policies ask through these
-- rather than through a subquery, which would run the profile table's own policy in turn.
CREATE FUNCTION velto.caller_is_merchant() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT EXISTS (SELECT 1 FROM public.users_full_profile m WHERE m.id = velto.uid())
$$;
CREATE FUNCTION velto.caller_is_portal_customer() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT EXISTS (SELECT 1 FROM public."Customer_full_profile" c WHERE c.id = velto.uid())
$$;
GRANT EXECUTE ON FUNCTION velto.caller_is_merchant(), velto.caller_is_portal_customer() TO velto_client;

DO $$
DECLARE
  t text;
  merchant_owned text[] := ARRAY['user_settings', 'User_feedback', 'installment_view_preferences', 'delegates',
    'customers', 'groups', 'installments_edit_log', 'print_settings', 'user_print_prefs', 'WhatsappMesseges',
    'WhatsappMesseges_tasded', 'debt_books', 'debt_pages', 'debt_entries', 'debt_payments'];
  contract_rows text[] := ARRAY['installments', 'payments'];
  others text[] := ARRAY['app_config', 'app_updates', 'users_full_profile', 'Customer_full_profile',
    'payments_delete', 'installments_delete', 'customer_links', 'customer_accounts', 'customer_sessions',
    'customer_feedback', 'news', 'newsCustomer'];
BEGIN
  FOREACH t IN ARRAY merchant_owned || contract_rows || others LOOP
    EXECUTE format('ALTER TABLE public.%I ENABLE ROW LEVEL SECURITY', t);
    EXECUTE format('ALTER TABLE public.%I FORCE ROW LEVEL SECURITY', t);
    EXECUTE format('CREATE POLICY store ON public.%I TO velto_owner USING (true) WITH CHECK (true)', t);
    -- Rows the policies refuse are left alone (an update or delete of none), as in the embedded
    -- store; an insert they refuse is 42501.
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON public.%I TO velto_client', t);
  END LOOP;

  -- A merchant's rows by user_id; only merchant accounts write, so a portal customer creates no
  -- row there, not even in its own name.
  FOREACH t IN ARRAY merchant_owned || contract_rows LOOP
    EXECUTE format('CREATE POLICY merchant_insert ON public.%I FOR INSERT TO velto_client '
                   'WITH CHECK (user_id = (SELECT velto.uid()) AND (SELECT velto.caller_is_merchant()))', t);
    EXECUTE format('CREATE POLICY merchant_update ON public.%I FOR UPDATE TO velto_client '
                   'USING (user_id = (SELECT velto.uid()) AND (SELECT velto.caller_is_merchant())) '
                   'WITH CHECK (user_id = (SELECT velto.uid()))', t);
    EXECUTE format('CREATE POLICY merchant_delete ON public.%I FOR DELETE TO velto_client '
                   'USING (user_id = (SELECT velto.uid()) AND (SELECT velto.caller_is_merchant()))', t);
  END LOOP;
  FOREACH t IN ARRAY merchant_owned LOOP
    EXECUTE format('CREATE POLICY merchant_select ON public.%I FOR SELECT TO velto_client '
                   'USING (user_id = (SELECT velto.uid()))', t);
  END LOOP;
  -- Contracts and payments: also the portal customer's, for the customer rows its active links name.
  FOREACH t IN ARRAY contract_rows LOOP
    EXECUTE format('CREATE POLICY merchant_or_portal_select ON public.%I FOR SELECT TO velto_client '
                   'USING (user_id = (SELECT velto.uid()) OR (customer_id, user_id) IN ('
                   'SELECT l.customer_table_id, l.user_id FROM public.customer_links l '
                   'WHERE l.customer_profile_id = (SELECT velto.uid()) AND l.is_active))', t);
  END LOOP;
  -- The archives are written by the store's procedures only.
  FOREACH t IN ARRAY ARRAY['payments_delete', 'installments_delete'] LOOP
    EXECUTE format('CREATE POLICY merchant_select ON public.%I FOR SELECT TO velto_client '
                   'USING (user_id = (SELECT velto.uid()))', t);
  END LOOP;
  -- News for signed-in callers: the public ones and those addressed to the caller.
  FOREACH t IN ARRAY ARRAY['news', 'newsCustomer'] LOOP
    EXECUTE format('CREATE POLICY readers ON public.%I FOR SELECT TO velto_client '
                   'USING ((SELECT velto.uid()) IS NOT NULL AND (is_public OR target_user_id = (SELECT velto.uid())))', t);
  END LOOP;
END
$$;

-- The configuration and the update notice are read before sign-in; operators write them.
CREATE POLICY everyone ON public.app_config FOR SELECT TO velto_client USING (true);
CREATE POLICY everyone ON public.app_updates FOR SELECT TO velto_client USING (true);

-- Profiles: the account's own; a merchant's also to the portal customers it has linked (pending
-- or active). A portal customer makes no merchant profile of itself.
CREATE POLICY own_or_linked ON public.users_full_profile FOR SELECT TO velto_client
  USING (id = (SELECT velto.uid())
         OR id IN (SELECT l.user_id FROM public.customer_links l WHERE l.customer_profile_id = (SELECT velto.uid())));
CREATE POLICY own_insert ON public.users_full_profile FOR INSERT TO velto_client
  WITH CHECK (id = (SELECT velto.uid()) AND NOT (SELECT velto.caller_is_portal_customer()));
CREATE POLICY own ON public."Customer_full_profile" FOR SELECT TO velto_client USING (id = (SELECT velto.uid()));
CREATE POLICY own_insert ON public."Customer_full_profile" FOR INSERT TO velto_client
  WITH CHECK (id = (SELECT velto.uid()));
DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['users_full_profile', 'Customer_full_profile'] LOOP
    EXECUTE format('CREATE POLICY own_update ON public.%I FOR UPDATE TO velto_client '
                   'USING (id = (SELECT velto.uid())) WITH CHECK (id = (SELECT velto.uid()))', t);
    EXECUTE format('CREATE POLICY own_delete ON public.%I FOR DELETE TO velto_client USING (id = (SELECT velto.uid()))', t);
    EXECUTE format('REVOKE SELECT ON public.%I FROM velto_client', t);
    EXECUTE format('GRANT SELECT (id, email, phone, display_name, gender, city, district, profile_image_base64, '
                   'created_at, onesignal_player_id) ON public.%I TO velto_client', t);
  END LOOP;
END
$$;

-- Delegates: the password digest is compared, never read.
REVOKE SELECT ON public.delegates FROM velto_client;
GRANT SELECT (id, user_id, username, isactive, created_at) ON public.delegates TO velto_client;

-- Portal links: the merchant's own and the portal customer's. The portal account a link names is
-- the store's to find, never the client's to write. Consent is the portal customer's: it switches
-- its own links and writes nothing else of them; the merchant writes the rest, never the switch
-- (the trigger below leaves such a row alone, as the policy leaves another's).
CREATE POLICY merchant_or_customer ON public.customer_links FOR SELECT TO velto_client
  USING (user_id = (SELECT velto.uid()) OR customer_profile_id = (SELECT velto.uid()));
CREATE POLICY merchant_insert ON public.customer_links FOR INSERT TO velto_client
  WITH CHECK (user_id = (SELECT velto.uid()) AND (SELECT velto.caller_is_merchant()));
CREATE POLICY merchant_or_customer_update ON public.customer_links FOR UPDATE TO velto_client
  USING ((user_id = (SELECT velto.uid()) AND (SELECT velto.caller_is_merchant()))
         OR customer_profile_id = (SELECT velto.uid()))
  WITH CHECK (user_id = (SELECT velto.uid()) OR customer_profile_id = (SELECT velto.uid()));
CREATE POLICY merchant_delete ON public.customer_links FOR DELETE TO velto_client
  USING (user_id = (SELECT velto.uid()) AND (SELECT velto.caller_is_merchant()));
REVOKE INSERT, UPDATE ON public.customer_links FROM velto_client;
GRANT INSERT (id, customer_table_id, user_id, phone, is_active, created_at),
      UPDATE (id, customer_table_id, user_id, phone, is_active, created_at)
  ON public.customer_links TO velto_client;

-- Runs as the writer: the store's own writes (the owner, a superuser) pass.
CREATE FUNCTION velto_private.customer_links_consent() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
  v_uid uuid;
BEGIN
  IF current_user = 'velto_owner' OR (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) THEN
    RETURN NEW;
  END IF;
  v_uid := velto.uid();
  IF NEW.is_active IS DISTINCT FROM OLD.is_active THEN
    IF OLD.customer_profile_id IS DISTINCT FROM v_uid
       OR (NEW.id, NEW.customer_table_id, NEW.user_id, NEW.phone, NEW.created_at)
          IS DISTINCT FROM (OLD.id, OLD.customer_table_id, OLD.user_id, OLD.phone, OLD.created_at) THEN
      RETURN NULL;
    END IF;
  ELSIF OLD.user_id IS DISTINCT FROM v_uid THEN
    RETURN NULL;
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER customer_links_consent BEFORE UPDATE ON public.customer_links
  FOR EACH ROW EXECUTE FUNCTION velto_private.customer_links_consent();

-- Portal accounts: one per phone, shared by the merchants that link it. A merchant reads its own;
-- looks one up by its phone through velto.portal_accounts_by_username; only sets the code of an
-- account that has none (taking it over), and changes nothing else; no client deletes one. An
-- update names its rows by a filter, which PostgreSQL checks against the read policy too: an
-- account without a code is readable by every merchant (the app never makes one; older rows).
CREATE POLICY merchant_select ON public.customer_accounts FOR SELECT TO velto_client
  USING (user_id = (SELECT velto.uid())
         OR (btrim(coalesce(password, '')) = '' AND (SELECT velto.caller_is_merchant())));
CREATE POLICY merchant_insert ON public.customer_accounts FOR INSERT TO velto_client
  WITH CHECK (user_id = (SELECT velto.uid()) AND (SELECT velto.caller_is_merchant()));
CREATE POLICY set_missing_code ON public.customer_accounts FOR UPDATE TO velto_client
  USING (btrim(coalesce(password, '')) = '' AND (SELECT velto.caller_is_merchant()))
  WITH CHECK (user_id = (SELECT velto.uid()) AND btrim(coalesce(password, '')) <> '');
REVOKE SELECT, UPDATE ON public.customer_accounts FROM velto_client;
GRANT SELECT (id, username, user_id, customer_id, created_at), UPDATE (password, user_id)
  ON public.customer_accounts TO velto_client;

-- Portal sessions: to the merchants that link the phone.
CREATE POLICY linking_merchant ON public.customer_sessions FOR SELECT TO velto_client
  USING (phone IN (SELECT l.phone FROM public.customer_links l WHERE l.user_id = (SELECT velto.uid())));

-- Portal feedback: the author's own.
CREATE POLICY author ON public.customer_feedback FOR SELECT TO velto_client
  USING (customer_id = (SELECT velto.uid()));
CREATE POLICY author_insert ON public.customer_feedback FOR INSERT TO velto_client
  WITH CHECK (customer_id = (SELECT velto.uid()));

-- --- secret columns ---

-- Whether the secret column of a row the caller may see holds `p_value` (the password gate, the
-- delegate's sign-in). A portal code is never compared by a client.
CREATE FUNCTION velto.secret_matches(p_table text, p_column text, p_id uuid, p_value text) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_uid uuid := velto.uid();
BEGIN
  IF v_uid IS NULL OR p_value IS NULL THEN
    RETURN false;
  END IF;
  IF p_table = 'users_full_profile' AND p_column = 'password_hash' THEN
    RETURN EXISTS (SELECT 1 FROM public.users_full_profile WHERE id = p_id AND id = v_uid AND password_hash = p_value);
  ELSIF p_table = 'Customer_full_profile' AND p_column = 'password_hash' THEN
    RETURN EXISTS (SELECT 1 FROM public."Customer_full_profile" WHERE id = p_id AND id = v_uid AND password_hash = p_value);
  ELSIF p_table = 'delegates' AND p_column = 'password' THEN
    RETURN EXISTS (SELECT 1 FROM public.delegates WHERE id = p_id AND user_id = v_uid AND password = p_value);
  END IF;
  RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = format('permission denied for column %s of table %s', p_column, p_table);
END
$$;

-- What a portal account's code column answers: '' when no code is set, a fixed marker otherwise.
CREATE FUNCTION velto.secret_presence(p_table text, p_column text, p_id uuid) RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF p_table = 'customer_accounts' AND p_column = 'password' AND velto.uid() IS NOT NULL THEN
    RETURN (SELECT CASE WHEN btrim(coalesce(a.password, '')) = '' THEN '' ELSE '********' END
              FROM public.customer_accounts a WHERE a.id = p_id);
  END IF;
  RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = format('permission denied for column %s of table %s', p_column, p_table);
END
$$;

-- Whether a phone is taken, before sign-in too: the profiles with that stored phone, each with its
-- phone; its id to a signed-in caller; its name to the merchant's linked customers; everything but
-- the digest to the account itself.
CREATE FUNCTION velto.profiles_by_phone(p_table text, p_phone text) RETURNS SETOF jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_uid uuid := velto.uid();
  v_row jsonb;
  v_id uuid;
BEGIN
  IF p_table NOT IN ('users_full_profile', 'Customer_full_profile') THEN
    RAISE EXCEPTION USING ERRCODE = '42P01', MESSAGE = format('relation "%s" does not exist', p_table);
  END IF;
  FOR v_row IN EXECUTE format('SELECT to_jsonb(p) - ''password_hash'' FROM public.%I p WHERE p.phone = $1', p_table)
    USING p_phone LOOP
    v_id := (v_row ->> 'id')::uuid;
    IF v_uid IS NOT NULL AND v_id = v_uid THEN
      RETURN NEXT v_row;
    ELSIF v_uid IS NULL THEN
      RETURN NEXT jsonb_build_object('phone', v_row -> 'phone');
    ELSIF p_table = 'users_full_profile' AND EXISTS (
        SELECT 1 FROM public.customer_links l WHERE l.user_id = v_id AND l.customer_profile_id = v_uid) THEN
      RETURN NEXT jsonb_build_object('id', v_id, 'phone', v_row -> 'phone', 'display_name', v_row -> 'display_name');
    ELSE
      RETURN NEXT jsonb_build_object('id', v_id, 'phone', v_row -> 'phone');
    END IF;
  END LOOP;
END
$$;

-- A portal account looked up by its phone, whichever merchant prepared it: its id, its phone and
-- whether a code is set; the rest only to the merchant that owns it.
CREATE FUNCTION velto.portal_accounts_by_username(p_username text) RETURNS SETOF jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT CASE WHEN a.user_id = u.uid
              THEN to_jsonb(a) - 'password'
              ELSE jsonb_build_object('id', a.id, 'username', a.username)
         END || jsonb_build_object('password', CASE WHEN btrim(coalesce(a.password, '')) = '' THEN '' ELSE '********' END)
    FROM public.customer_accounts a, (SELECT velto.uid() AS uid) u
   WHERE u.uid IS NOT NULL AND a.username = p_username
$$;

GRANT EXECUTE ON FUNCTION velto.secret_matches(text, text, uuid, text), velto.secret_presence(text, text, uuid),
  velto.profiles_by_phone(text, text), velto.portal_accounts_by_username(text) TO velto_client;

RESET ROLE;
