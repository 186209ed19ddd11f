-- A link waits for its customer; a portal customer reads only what the portal shows; a merchant
-- learns nothing of another merchant's portal accounts and reads a phone's portal sessions only
-- through an approved link of its own.
--
-- The portal's requests run as a role of their own, velto_portal: the server takes it for each
-- request whose caller the database names a portal customer (velto.request_role()), and
-- velto_server, which serves everyone else, no longer holds the portal's branches of the
-- policies, so a portal caller that runs as velto_server sees no merchant's rows at all. The
-- portal role reads contracts, payments and merchants' profiles through the views of the schema
-- named after it (searched first under the search path "$user", public): the columns the portal
-- does not show read as NULL there, as the embedded store masks them, and its grants on the
-- tables themselves hold only the columns the views show to every reader (a merchant's phone,
-- shown for an approved link only, comes through a function of the owner's).
--
-- Roles and their memberships belong to the whole cluster: they are changed as the migrator's role
-- (a superuser), in turn with the other databases' migrations.

LOCK TABLE pg_catalog.pg_authid IN SHARE ROW EXCLUSIVE MODE;

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'velto_portal') THEN
    BEGIN
      CREATE ROLE velto_portal NOLOGIN;
    EXCEPTION WHEN duplicate_object OR unique_violation THEN
      NULL;
    END;
  END IF;
END
$$;
-- velto_server may take the portal's role for a request, yet holds none of its rights or policies
-- while it does not: a policy for velto_portal would otherwise apply to its members too.
ALTER ROLE velto_server NOINHERIT;
DO $$
BEGIN
  IF NOT pg_catalog.pg_has_role('velto_server', 'velto_portal', 'MEMBER') THEN
    GRANT velto_portal TO velto_server;
  END IF;
END
$$;

SET ROLE velto_owner;

-- --- the role of a request ---

-- What the server runs a request as, the value of set_config('role', …): velto_portal for a
-- portal customer (a portal profile and no merchant's); for everyone else and before sign-in
-- 'none', the role the session signed in as (velto_server).
CREATE FUNCTION velto.request_role() RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT CASE WHEN EXISTS (SELECT 1 FROM public."Customer_full_profile" c WHERE c.id = u.uid)
               AND NOT EXISTS (SELECT 1 FROM public.users_full_profile m WHERE m.id = u.uid)
              THEN 'velto_portal' ELSE 'none' END
    FROM (SELECT velto.uid() AS uid) u
$$;

-- The columns of a contract and of a payment that the portal's screens read (a merchant's profile:
-- the view below). The views and the realtime changes show these and nothing else of them.
CREATE FUNCTION velto_private.portal_columns(p_table text) RETURNS text[]
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT CASE p_table
           WHEN 'installments' THEN
             ARRAY['id', 'customer_id', 'item_type', 'monthly_payment', 'remaining_amount', 'due_date', 'created_at']
           WHEN 'payments' THEN
             ARRAY['id', 'installment_id', 'customer_id', 'amount_paid', 'payment_date', 'created_at']
           ELSE ARRAY[]::text[]
         END
$$;

-- A row as the portal may see it: the columns it does not show stay, as NULL.
CREATE FUNCTION velto_private.portal_row(p_table text, p_row jsonb) RETURNS jsonb
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT pg_catalog.jsonb_object_agg(e.key, CASE WHEN e.key = ANY (velto_private.portal_columns(p_table))
                                                 THEN e.value ELSE 'null'::jsonb END)
    FROM pg_catalog.jsonb_each(p_row) e
$$;

RESET ROLE;

-- --- velto_portal's rights: velto_server's, but for the tables its views stand for ---

DO $$
DECLARE
  v_server oid := (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = 'velto_server');
  g record;
BEGIN
  FOR g IN
    SELECT a.privilege_type AS privilege, '' AS columns, format('SCHEMA %I', n.nspname) AS target
      FROM pg_catalog.pg_namespace n, pg_catalog.aclexplode(n.nspacl) a
     WHERE a.grantee = v_server
    UNION ALL
    SELECT a.privilege_type, '', format('%s %I.%I', CASE WHEN c.relkind = 'S' THEN 'SEQUENCE' ELSE 'TABLE' END,
                                        n.nspname, c.relname)
      FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace,
           pg_catalog.aclexplode(c.relacl) a
     WHERE a.grantee = v_server
       AND NOT (n.nspname = 'public' AND c.relname IN ('installments', 'payments', 'users_full_profile'))
    UNION ALL
    SELECT a.privilege_type, format(' (%I)', att.attname), format('TABLE %I.%I', n.nspname, c.relname)
      FROM pg_catalog.pg_attribute att JOIN pg_catalog.pg_class c ON c.oid = att.attrelid
           JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace, pg_catalog.aclexplode(att.attacl) a
     WHERE a.grantee = v_server AND NOT att.attisdropped
       AND NOT (n.nspname = 'public' AND c.relname IN ('installments', 'payments', 'users_full_profile'))
    UNION ALL
    SELECT a.privilege_type, '', format('ROUTINE %I.%I(%s)', n.nspname, f.proname,
                                        pg_catalog.pg_get_function_identity_arguments(f.oid))
      FROM pg_catalog.pg_proc f JOIN pg_catalog.pg_namespace n ON n.oid = f.pronamespace,
           pg_catalog.aclexplode(f.proacl) a
     WHERE a.grantee = v_server
  LOOP
    IF g.privilege <> 'TEMPORARY' THEN
      EXECUTE format('GRANT %s%s ON %s TO velto_portal', g.privilege, g.columns, g.target);
    END IF;
  END LOOP;
END
$$;
-- What the views read of the tables they stand for.
GRANT SELECT (id, customer_id, item_type, monthly_payment, remaining_amount, due_date, created_at)
  ON public.installments TO velto_portal;
GRANT SELECT (id, installment_id, customer_id, amount_paid, payment_date, created_at) ON public.payments TO velto_portal;
GRANT SELECT (id, display_name) ON public.users_full_profile TO velto_portal;

SET ROLE velto_owner;

GRANT EXECUTE ON FUNCTION velto.request_role() TO velto_server, velto_portal;
RESET ROLE;

-- --- what the portal reads of contracts, payments and merchants ---

CREATE SCHEMA velto_portal AUTHORIZATION velto_owner;
SET ROLE velto_owner;
GRANT USAGE ON SCHEMA velto_portal TO velto_portal;

-- The portal writes none of these tables: an insert is refused as row security refuses one, an
-- update or a delete finds nothing to change.
CREATE FUNCTION velto_private.portal_view_write() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF TG_OP = 'INSERT' THEN
    RAISE EXCEPTION USING ERRCODE = '42501',
      MESSAGE = pg_catalog.format('new row violates row-level security policy for table "%s"', TG_TABLE_NAME);
  END IF;
  RETURN NULL;
END
$$;

-- A merchant's phone, to the portal customer of an approved link of the merchant's only.
CREATE FUNCTION velto_portal.merchant_phone(p_merchant uuid) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT m.phone FROM public.users_full_profile m
   WHERE m.id = p_merchant
     AND EXISTS (SELECT 1 FROM public.customer_links l
                  WHERE l.user_id = m.id AND l.customer_profile_id = velto.uid() AND l.is_active)
$$;
REVOKE EXECUTE ON FUNCTION velto_portal.merchant_phone(uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION velto_portal.merchant_phone(uuid) TO velto_portal;

-- Each view has every column of its table, in its type: those the portal does not see are NULL.
-- A merchant's phone shows for an approved link only; a pending link shows the name the request
-- names the merchant by.
DO $$
DECLARE
  t text;
  v_columns text;
BEGIN
  FOREACH t IN ARRAY ARRAY['installments', 'payments', 'users_full_profile'] LOOP
    SELECT string_agg(CASE
                        WHEN a.attname = ANY (velto_private.portal_columns(t))
                          OR (t = 'users_full_profile' AND a.attname IN ('id', 'display_name'))
                          THEN format('r.%I', a.attname)
                        WHEN t = 'users_full_profile' AND a.attname = 'phone'
                          THEN 'velto_portal.merchant_phone(r.id) AS phone'
                        ELSE format('NULL::%s AS %I', pg_catalog.format_type(a.atttypid, a.atttypmod), a.attname)
                      END, ', ' ORDER BY a.attnum)
      INTO v_columns
      FROM pg_catalog.pg_attribute a
     WHERE a.attrelid = format('public.%I', t)::regclass AND a.attnum > 0 AND NOT a.attisdropped;
    EXECUTE format('CREATE VIEW velto_portal.%I WITH (security_invoker = true) AS SELECT %s FROM public.%I r',
                   t, v_columns, t);
    EXECUTE format('CREATE TRIGGER portal_view_write INSTEAD OF INSERT OR UPDATE OR DELETE ON velto_portal.%I '
                   'FOR EACH ROW EXECUTE FUNCTION velto_private.portal_view_write()', t);
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON velto_portal.%I TO velto_portal', t);
  END LOOP;
END
$$;

-- --- the policies: the portal's branches move to velto_portal ---

-- Contracts and payments: the merchant's own; to the portal, those of its approved links.
DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['installments', 'payments'] LOOP
    EXECUTE format('DROP POLICY merchant_or_portal_select ON public.%I', t);
    EXECUTE format('CREATE POLICY merchant_select ON public.%I FOR SELECT TO velto_server '
                   'USING (user_id = (SELECT velto.uid()))', t);
    EXECUTE format('CREATE POLICY portal_select ON public.%I FOR SELECT TO velto_portal '
                   'USING (user_id = (SELECT velto.uid()) OR (customer_id, user_id) IN ('
                   'SELECT l.customer_table_id, l.user_id FROM public.customer_links l '
                   'WHERE l.customer_profile_id = (SELECT velto.uid()) AND l.is_active))', t);
  END LOOP;
END
$$;

-- Merchants' profiles: the own; to the portal, those of the merchants that link it, pending or
-- approved (the view says which columns).
DROP POLICY own_or_linked ON public.users_full_profile;
CREATE POLICY own ON public.users_full_profile FOR SELECT TO velto_server USING (id = (SELECT velto.uid()));
CREATE POLICY linked ON public.users_full_profile FOR SELECT TO velto_portal
  USING (id = (SELECT velto.uid())
         OR id IN (SELECT l.user_id FROM public.customer_links l WHERE l.customer_profile_id = (SELECT velto.uid())));

-- Links: the merchant writes its own but for the switch; the portal customer switches its own.
DROP POLICY merchant_or_customer ON public.customer_links;
DROP POLICY merchant_or_customer_update ON public.customer_links;
CREATE POLICY merchant_select ON public.customer_links FOR SELECT TO velto_server
  USING (user_id = (SELECT velto.uid()));
CREATE POLICY merchant_update ON public.customer_links FOR UPDATE TO velto_server
  USING (user_id = (SELECT velto.uid()) AND (SELECT velto.caller_is_merchant()))
  WITH CHECK (user_id = (SELECT velto.uid()));
CREATE POLICY customer_select ON public.customer_links FOR SELECT TO velto_portal
  USING (customer_profile_id = (SELECT velto.uid()));
CREATE POLICY customer_update ON public.customer_links FOR UPDATE TO velto_portal
  USING (customer_profile_id = (SELECT velto.uid())) WITH CHECK (customer_profile_id = (SELECT velto.uid()));

-- What the portal shares with everyone: its own profile, its feedback, the news, the configuration.
CREATE POLICY portal_own ON public."Customer_full_profile" FOR SELECT TO velto_portal USING (id = (SELECT velto.uid()));
CREATE POLICY portal_own_insert ON public."Customer_full_profile" FOR INSERT TO velto_portal
  WITH CHECK (id = (SELECT velto.uid()));
CREATE POLICY portal_own_update ON public."Customer_full_profile" FOR UPDATE TO velto_portal
  USING (id = (SELECT velto.uid())) WITH CHECK (id = (SELECT velto.uid()));
CREATE POLICY portal_own_delete ON public."Customer_full_profile" FOR DELETE TO velto_portal USING (id = (SELECT velto.uid()));
CREATE POLICY portal_author ON public.customer_feedback FOR SELECT TO velto_portal USING (customer_id = (SELECT velto.uid()));
CREATE POLICY portal_author_insert ON public.customer_feedback FOR INSERT TO velto_portal
  WITH CHECK (customer_id = (SELECT velto.uid()));
CREATE POLICY portal_everyone ON public.app_config FOR SELECT TO velto_portal USING (true);
CREATE POLICY portal_everyone ON public.app_updates FOR SELECT TO velto_portal USING (true);
DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['news', 'newsCustomer'] LOOP
    EXECUTE format('CREATE POLICY portal_readers ON public.%I FOR SELECT TO velto_portal '
                   'USING (is_public OR target_user_id = (SELECT velto.uid()))', t);
  END LOOP;
  -- Rows in the portal customer's own name, as any account reads its own (none are written by it).
  FOREACH t IN ARRAY ARRAY['user_settings', 'User_feedback', 'installment_view_preferences', 'delegates',
    'customers', 'groups', 'installments_edit_log', 'print_settings', 'user_print_prefs', 'WhatsappMesseges',
    'WhatsappMesseges_tasded', 'debt_books', 'debt_pages', 'debt_entries', 'debt_payments',
    'payments_delete', 'installments_delete'] LOOP
    EXECUTE format('CREATE POLICY portal_own_rows ON public.%I FOR SELECT TO velto_portal '
                   'USING (user_id = (SELECT velto.uid()))', t);
  END LOOP;
END
$$;

-- Portal accounts: a merchant reads, and sets the missing code of, its own only. Another merchant's
-- account, with a code or without, answers nothing: a link to its phone learns of it from the
-- refused insert (its unique key), and waits for the customer.
ALTER POLICY merchant_select ON public.customer_accounts USING (user_id = (SELECT velto.uid()));
ALTER POLICY set_missing_code ON public.customer_accounts
  USING (user_id = (SELECT velto.uid()) AND btrim(coalesce(password, '')) = '' AND (SELECT velto.caller_is_merchant()))
  WITH CHECK (user_id = (SELECT velto.uid()) AND btrim(coalesce(password, '')) <> '');
DROP FUNCTION velto.portal_accounts_by_username(text);

-- Whether a code is set: of the caller's own accounts only.
CREATE OR REPLACE FUNCTION velto.secret_presence(p_table text, p_column text, p_id uuid) RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_uid uuid := velto.uid();
BEGIN
  IF p_table = 'customer_accounts' AND p_column = 'password' AND v_uid IS NOT NULL THEN
    RETURN (SELECT CASE WHEN pg_catalog.btrim(coalesce(a.password, '')) = '' THEN '' ELSE '********' END
              FROM public.customer_accounts a WHERE a.id = p_id AND a.user_id = v_uid);
  END IF;
  RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = pg_catalog.format('permission denied for column %s of table %s',
                                                                        p_column, p_table);
END
$$;

-- Portal sessions: to the merchants whose approved link names the phone.
ALTER POLICY linking_merchant ON public.customer_sessions
  USING (phone IN (SELECT l.phone FROM public.customer_links l WHERE l.user_id = (SELECT velto.uid()) AND l.is_active));

-- --- a link waits for its customer ---

-- A link starts pending, whatever the client sends, unless the merchant set the code of the
-- phone's portal account itself (its own account, with a code) and nobody has signed up to the
-- portal with the phone: then the merchant hands the code to the customer, and the link may start
-- approved.
CREATE OR REPLACE FUNCTION velto_private.customer_links_before_insert() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_phone text := velto_private.stored_phone(NEW.phone);
BEGIN
  IF NEW.customer_profile_id IS NULL AND v_phone IS NOT NULL THEN
    SELECT p.id INTO NEW.customer_profile_id FROM public."Customer_full_profile" p
     WHERE p.phone = v_phone ORDER BY p.created_at, p.id LIMIT 1;
  END IF;
  IF NEW.is_active AND (
       EXISTS (SELECT 1 FROM public."Customer_full_profile" p WHERE p.phone = v_phone)
       OR NOT EXISTS (SELECT 1 FROM public.customer_accounts a
                       WHERE (a.username = NEW.phone OR velto_private.stored_phone(a.username) = v_phone)
                         AND pg_catalog.btrim(coalesce(a.password, '')) <> ''
                         AND a.user_id = NEW.user_id)) THEN
    NEW.is_active := false;
  END IF;
  RETURN NEW;
END
$$;

-- A customer who signs up to the portal later is bound to every link of its phone, each pending
-- until the customer approves it.
CREATE OR REPLACE FUNCTION velto_private.customer_profile_claims_links() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NEW.phone IS NOT NULL THEN
    UPDATE public.customer_links SET customer_profile_id = NEW.id, is_active = false
     WHERE customer_profile_id IS NULL AND velto_private.stored_phone(phone) = NEW.phone;
  END IF;
  RETURN NULL;
END
$$;

-- Runs as the writer. The store's own writes (the owner's functions, a superuser) pass; the check
-- asks PostgreSQL itself, naming no table a session could stand in for.
CREATE OR REPLACE FUNCTION velto_private.customer_links_consent() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_uid uuid;
BEGIN
  IF pg_catalog.pg_has_role(current_user, 'velto_owner', 'USAGE') THEN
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

-- --- realtime: the portal hears what it may read ---

-- As before, but a contract's or a payment's change reaches the portal customers of its approved
-- links with only the columns the portal shows, and a portal session reaches the merchants whose
-- approved link names its phone.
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
