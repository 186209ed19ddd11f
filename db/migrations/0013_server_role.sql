-- Devices no longer reach the database: the server program does, as the login role velto_server,
-- which takes over every right and policy of velto_client here. And no request needs what every
-- role could do until now, so it goes: temporary objects (a temporary domain or table shadows
-- pg_catalog's types and tables inside the owner's functions, whose search path named pg_temp
-- only implicitly, and so first), notifying any channel, signalling other sessions, advisory locks
-- and large objects. The owner's functions search pg_temp last, so that even a TEMP granted again
-- reaches none of them.
--
-- Roles and the rights on PostgreSQL's own functions are changed as the migrator's role (a
-- superuser), not as the owner; the checks at the end refuse a run that could not change them.

-- Roles belong to the whole cluster, and other databases are migrated at the same time: their
-- role changes wait for this one, so that two never update one role at once.
LOCK TABLE pg_catalog.pg_authid IN SHARE ROW EXCLUSIVE MODE;

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'velto_server') THEN
    BEGIN
      CREATE ROLE velto_server LOGIN;
    EXCEPTION WHEN duplicate_object OR unique_violation THEN
      NULL;
    END;
  END IF;
END
$$;

-- velto_client's rights in this database (schemas, tables, columns, sequences, functions, the
-- database itself) and the policies that name it, as velto_server's. The role itself stays: other
-- databases of the cluster may still be at an older migration and grant to it. Once every database
-- is migrated, an operator drops it (DROP ROLE velto_client).
DO $$
DECLARE
  v_client oid := (SELECT oid FROM pg_roles WHERE rolname = 'velto_client');
  v_server oid := (SELECT oid FROM pg_roles WHERE rolname = 'velto_server');
  g record;
  p record;
BEGIN
  IF v_client IS NULL THEN
    RETURN;
  END IF;
  FOR g IN
    SELECT a.privilege_type AS privilege, '' AS columns, format('SCHEMA %I', n.nspname) AS target, a.is_grantable
      FROM pg_namespace n, aclexplode(n.nspacl) a
     WHERE a.grantee = v_client
    UNION ALL
    SELECT a.privilege_type, '', format('%s %I.%I', CASE WHEN c.relkind = 'S' THEN 'SEQUENCE' ELSE 'TABLE' END,
                                        n.nspname, c.relname), a.is_grantable
      FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace, aclexplode(c.relacl) a
     WHERE a.grantee = v_client
    UNION ALL
    SELECT a.privilege_type, format(' (%I)', att.attname), format('TABLE %I.%I', n.nspname, c.relname), a.is_grantable
      FROM pg_attribute att JOIN pg_class c ON c.oid = att.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace,
           aclexplode(att.attacl) a
     WHERE a.grantee = v_client AND NOT att.attisdropped
    UNION ALL
    SELECT a.privilege_type, '', format('ROUTINE %I.%I(%s)', n.nspname, f.proname, pg_get_function_identity_arguments(f.oid)),
           a.is_grantable
      FROM pg_proc f JOIN pg_namespace n ON n.oid = f.pronamespace, aclexplode(f.proacl) a
     WHERE a.grantee = v_client
    UNION ALL
    SELECT a.privilege_type, '', format('DATABASE %I', d.datname), a.is_grantable
      FROM pg_database d, aclexplode(d.datacl) a
     WHERE d.datname = current_database() AND a.grantee = v_client
  LOOP
    -- Temporary objects are what the server goes without (below).
    IF g.privilege <> 'TEMPORARY' THEN
      EXECUTE format('GRANT %s%s ON %s TO velto_server%s', g.privilege, g.columns, g.target,
                     CASE WHEN g.is_grantable THEN ' WITH GRANT OPTION' ELSE '' END);
    END IF;
    EXECUTE format('REVOKE %s%s ON %s FROM velto_client', g.privilege, g.columns, g.target);
  END LOOP;

  FOR p IN
    SELECT pol.polname, n.nspname, c.relname,
           (SELECT string_agg(DISTINCT CASE WHEN r.role = 0 THEN 'public'
                                            WHEN r.role IN (v_client, v_server) THEN 'velto_server'
                                            ELSE quote_ident(pg_get_userbyid(r.role)) END, ', ')
              FROM unnest(pol.polroles) r(role)) AS roles
      FROM pg_policy pol JOIN pg_class c ON c.oid = pol.polrelid JOIN pg_namespace n ON n.oid = c.relnamespace
     WHERE v_client = ANY (pol.polroles)
  LOOP
    EXECUTE format('ALTER POLICY %I ON %I.%I TO %s', p.polname, p.nspname, p.relname, p.roles);
  END LOOP;

  IF (SELECT rolcanlogin FROM pg_roles WHERE oid = v_client) THEN
    ALTER ROLE velto_client NOLOGIN;
  END IF;
END
$$;

-- TEMP (TEMPORARY: one right under two names) on this database, for everyone; the database's
-- owner keeps it as its owner.
DO $$
BEGIN
  EXECUTE format('REVOKE TEMPORARY ON DATABASE %I FROM PUBLIC', current_database());
END
$$;

-- Notifying, signalling other sessions, advisory locks and large objects, for everyone. Only the
-- owner's functions use any of them, and only as the owner: velto_private.notify (pg_notify) and
-- the phone locks (pg_advisory_xact_lock) of profiles_phone_unique, otp_send and
-- claim_phone_verification each run inside a SECURITY DEFINER function or trigger, so velto_server
-- needs none of them. The migrators take their turn with pg_advisory_xact_lock as a superuser.
DO $$
DECLARE
  f record;
BEGIN
  FOR f IN
    SELECT format('pg_catalog.%I(%s)', p.proname, pg_get_function_identity_arguments(p.oid)) AS routine
      FROM pg_proc p
     WHERE p.pronamespace = 'pg_catalog'::regnamespace
       AND (p.proname IN ('pg_notify', 'pg_terminate_backend', 'pg_cancel_backend', 'loread', 'lowrite')
            OR p.proname LIKE '%advisory%' OR p.proname LIKE 'lo\_%')
  LOOP
    EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', f.routine);
  END LOOP;
END
$$;
GRANT EXECUTE ON FUNCTION pg_catalog.pg_notify(text, text), pg_catalog.pg_advisory_xact_lock(bigint) TO velto_owner;

-- Every function of the owner's searches pg_catalog, then pg_temp.
DO $$
DECLARE
  f record;
BEGIN
  FOR f IN
    SELECT CASE WHEN p.prokind = 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END AS kind, n.nspname, p.proname,
           pg_get_function_identity_arguments(p.oid) AS args
      FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
     WHERE n.nspname IN ('velto', 'velto_private', 'public') AND p.proowner = 'velto_owner'::regrole
       AND p.prokind IN ('f', 'p', 'w')
  LOOP
    EXECUTE format('ALTER %s %I.%I(%s) SET search_path = pg_catalog, pg_temp', f.kind, f.nspname, f.proname, f.args);
  END LOOP;
END
$$;

-- A run that could not revoke (a role that is neither a superuser nor the objects' owner is only
-- warned) would leave the holes open: it fails instead.
DO $$
BEGIN
  IF EXISTS (SELECT 1 FROM pg_database d, aclexplode(coalesce(d.datacl, acldefault('d', d.datdba))) a
              WHERE d.datname = current_database() AND a.grantee = 0 AND a.privilege_type = 'TEMPORARY')
     OR EXISTS (SELECT 1 FROM pg_proc p
                 WHERE p.pronamespace = 'pg_catalog'::regnamespace
                   AND (p.proname IN ('pg_notify', 'pg_terminate_backend', 'pg_cancel_backend', 'loread', 'lowrite')
                        OR p.proname LIKE '%advisory%' OR p.proname LIKE 'lo\_%')
                   AND (p.proacl IS NULL OR EXISTS (SELECT 1 FROM aclexplode(p.proacl) a WHERE a.grantee = 0))) THEN
    RAISE EXCEPTION 'PUBLIC still creates temporary objects or runs a revoked function: run this as a superuser';
  END IF;
  IF EXISTS (SELECT 1 FROM pg_namespace n, aclexplode(n.nspacl) a WHERE a.grantee = to_regrole('velto_client')
             UNION ALL SELECT 1 FROM pg_class c, aclexplode(c.relacl) a WHERE a.grantee = to_regrole('velto_client')
             UNION ALL SELECT 1 FROM pg_attribute t, aclexplode(t.attacl) a WHERE a.grantee = to_regrole('velto_client')
             UNION ALL SELECT 1 FROM pg_proc f, aclexplode(f.proacl) a WHERE a.grantee = to_regrole('velto_client')
             UNION ALL SELECT 1 FROM pg_database d, aclexplode(d.datacl) a
                        WHERE d.datname = current_database() AND a.grantee = to_regrole('velto_client')
             UNION ALL SELECT 1 FROM pg_policy p WHERE to_regrole('velto_client') = ANY (p.polroles)) THEN
    RAISE EXCEPTION 'velto_client still holds a right granted by someone other than the objects'' owners';
  END IF;
END
$$;
