-- The server's role reaches nothing a request does not need: no temporary object of any kind (one
-- in pg_temp would shadow pg_catalog's types inside the owner's functions), no notification of its
-- own, no signal to other sessions, no advisory lock, no large object; the owner's functions search
-- pg_temp last all the same; the devices' old role holds nothing and signs in nowhere. The store's
-- own uses of those functions, as the owner, still work for the server.

SELECT test.account('a', 'merchant', '+9647700000001');
SELECT test.prove_phone('+9647700000002', '0', 'proof-2'), test.prove_phone('+9647700000001', '0', 'proof-1');

CREATE TEMP TABLE refused (label text, statement text);
INSERT INTO refused VALUES
  ('a temporary table', 'CREATE TEMP TABLE t (x integer)'),
  ('a temporary table named by its schema', 'CREATE TABLE pg_temp.t (x integer)'),
  ('a temporary table from a query', 'CREATE TEMP TABLE t AS SELECT 1 AS x'),
  ('a temporary view', 'CREATE TEMP VIEW v AS SELECT 1 AS x'),
  ('a temporary sequence', 'CREATE TEMP SEQUENCE s'),
  ('a temporary domain that shadows text', 'CREATE DOMAIN pg_temp.text AS pg_catalog.text'),
  ('a temporary type', 'CREATE TYPE pg_temp.pair AS (a integer, b integer)'),
  ('a temporary function', 'CREATE FUNCTION pg_temp.f() RETURNS integer LANGUAGE sql AS ''SELECT 1'''),
  ('notifying a channel', $$SELECT pg_notify('any', 'x')$$),
  ('ending another session', 'SELECT pg_terminate_backend(0)'),
  ('cancelling another session''s query', 'SELECT pg_cancel_backend(0)'),
  ('a session''s advisory lock', 'SELECT pg_advisory_lock(1)'),
  ('trying an advisory lock', 'SELECT pg_try_advisory_lock(1)'),
  ('a transaction''s advisory lock', 'SELECT pg_advisory_xact_lock(1, 2)'),
  ('releasing every advisory lock', 'SELECT pg_advisory_unlock_all()'),
  ('a large object', 'SELECT lo_create(0)'),
  ('a large object from bytes', $$SELECT lo_from_bytea(0, 'x')$$);
GRANT SELECT ON refused TO velto_server;

SET ROLE velto_server;
SELECT test.eq(test.fails(statement), '42501', label || ' is refused') FROM refused;

-- A temporary object given anyway would reach none of the owner's functions.
SELECT test.ok((SELECT count(*) FROM pg_proc WHERE proowner = 'velto_owner'::regrole) > 0, 'the owner has functions');
SELECT test.eq((SELECT array_agg(n.nspname || '.' || p.proname ORDER BY n.nspname, p.proname)
                  FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
                 WHERE n.nspname IN ('velto', 'velto_private', 'public') AND p.proowner = 'velto_owner'::regrole
                   AND NOT EXISTS (SELECT 1 FROM unnest(p.proconfig) c WHERE c ~ '^search_path=.+, *pg_temp$')),
               NULL, 'the owner''s functions whose search path does not end in pg_temp');

-- The devices' role: no right, no policy, no sign-in. The server's: a sign-in and nothing above
-- what a request needs.
SELECT test.eq((SELECT array_agg(what ORDER BY what) FROM (
    SELECT 'schema ' || n.nspname FROM pg_namespace n, aclexplode(n.nspacl) a WHERE a.grantee = 'velto_client'::regrole
    UNION ALL
    SELECT 'relation ' || c.oid::regclass FROM pg_class c, aclexplode(c.relacl) a WHERE a.grantee = 'velto_client'::regrole
    UNION ALL
    SELECT 'column ' || t.attrelid::regclass || '.' || t.attname FROM pg_attribute t, aclexplode(t.attacl) a
     WHERE a.grantee = 'velto_client'::regrole
    UNION ALL
    SELECT 'function ' || f.oid::regprocedure FROM pg_proc f, aclexplode(f.proacl) a WHERE a.grantee = 'velto_client'::regrole
    UNION ALL
    SELECT 'database' FROM pg_database d, aclexplode(d.datacl) a
     WHERE d.datname = current_database() AND a.grantee = 'velto_client'::regrole
    UNION ALL
    SELECT 'default for ' || d.defaclrole::regrole FROM pg_default_acl d, aclexplode(d.defaclacl) a
     WHERE a.grantee = 'velto_client'::regrole
    UNION ALL
    SELECT 'policy ' || p.polname || ' on ' || p.polrelid::regclass FROM pg_policy p
     WHERE 'velto_client'::regrole = ANY (p.polroles)) x(what)),
  NULL, 'what velto_client still holds in the database');
SELECT test.eq((SELECT rolcanlogin FROM pg_roles WHERE rolname = 'velto_client'), false, 'velto_client signs in');
SELECT test.eq((SELECT ARRAY[rolcanlogin, rolsuper, rolbypassrls, rolcreaterole, rolcreatedb, rolreplication]
                  FROM pg_roles WHERE rolname = 'velto_server'), ARRAY[true, false, false, false, false, false],
               'velto_server signs in, and is no superuser, bypasses no policy, makes no role, database or replica');

-- The store's paths through the revoked functions, each run by the owner for the server: a code
-- sent (the phone's lock, the gateway's notification), a sign-up (claiming the proof under the
-- phone's lock), a profile's phone (checked under its lock, its change notified), a merchant's row
-- (its change notified).
SELECT test.eq(velto.invoke_function('otp', '{"phone": "07700000003"}', '/otp/send') -> 'status', '200', 'a code sent');
SELECT set_config('velto.token', velto.sign_up('9647700000002@velto.app', 'Secret-123', 'proof-2') ->> 'access_token', false);
SELECT test.ok(velto.uid() IS NOT NULL, 'a sign-up with a proved phone');
SELECT test.eq(test.rows($$INSERT INTO users_full_profile (id, phone) VALUES (velto.uid(), '+9647700000002')$$), 1::bigint,
               'a profile with its phone');
-- A second account of a's phone (under another address) finds the phone taken.
SELECT set_config('velto.token', velto.sign_up('9647700000001@other.app', 'Secret-123', 'proof-1') ->> 'access_token', false);
SELECT test.eq(test.fails($$INSERT INTO users_full_profile (id, phone) VALUES (velto.uid(), '+9647700000001')$$), '23505',
               'a phone that is another account''s, under the same lock');
SELECT test.as_('a');
SELECT test.eq(test.rows($$INSERT INTO customers (user_id, cust_name) VALUES (velto.uid(), 'زبون')$$), 1::bigint,
               'a customer of the merchant');
RESET ROLE;
SELECT test.eq((SELECT count(*) FROM velto_private.otp_codes WHERE phone = '+9647700000002' AND claimed_at IS NOT NULL),
               1::bigint, 'the sign-up claimed its proof');
