-- Helpers of the SQL tests: accounts and their sessions, and assertions that stop the file with a
-- message naming what failed. Callable by velto_server and velto_portal (the role it takes for a
-- portal customer), since the tests run most checks as they do.

-- Secrets at the cheapest cost bcrypt allows here: tests sign up many accounts.
UPDATE velto_private.settings SET value = '4' WHERE key = 'bcrypt_cost';

CREATE SCHEMA test;
GRANT USAGE ON SCHEMA test TO velto_server, velto_portal;

-- Accounts the tests sign in as, by a short name: the id and the access token.
CREATE TABLE test.accounts (name text PRIMARY KEY, id uuid NOT NULL, token text NOT NULL, refresh text NOT NULL);
GRANT SELECT ON test.accounts TO velto_server, velto_portal;

-- A proof of the phone ("+9647…") as its one-time code's verification leaves it (its digest), a
-- moment ago unless `p_age` says otherwise; answers the proof, which a sign-up presents and claims.
-- `p_proof` names it, a random one by default.
CREATE FUNCTION test.prove_phone(p_phone text, p_age interval DEFAULT interval '0', p_proof text DEFAULT NULL)
RETURNS text LANGUAGE plpgsql AS $$
DECLARE
  v_proof text := coalesce(p_proof, encode(extensions.gen_random_bytes(32), 'hex'));
BEGIN
  INSERT INTO velto_private.otp_codes (phone, salt, code_digest, created_at, expires_at, consumed, verified_at,
                                       proof_digest)
  VALUES (p_phone, '', '', now() - p_age, now() - p_age + interval '5 minutes', true, now() - p_age,
          velto_private.sha256_hex(v_proof));
  RETURN v_proof;
END
$$;

-- A signed-up account; with a merchant's or a portal customer's profile when `kind` says so.
CREATE FUNCTION test.account(p_name text, p_kind text DEFAULT 'merchant', p_phone text DEFAULT NULL) RETURNS uuid
LANGUAGE plpgsql AS $$
DECLARE
  v_phone text := coalesce(p_phone, '+9647' || lpad((abs(hashtext(p_name)) % 1000000000)::text, 9, '0'));
  v_session jsonb;
  v_id uuid;
BEGIN
  -- Signing up ends the session the connection names: name none for the while.
  PERFORM set_config('velto.token', '', true);
  v_session := velto.sign_up(substr(v_phone, 2) || '@velto.app', 'secret-' || p_name, test.prove_phone(v_phone));
  v_id := (v_session -> 'user' ->> 'id')::uuid;
  INSERT INTO test.accounts VALUES (p_name, v_id, v_session ->> 'access_token', v_session ->> 'refresh_token');
  IF p_kind = 'merchant' THEN
    INSERT INTO public.users_full_profile (id, phone, display_name, password_hash)
    VALUES (v_id, v_phone, 'تاجر ' || p_name, velto_private.sha256_hex('secret-' || p_name));
  ELSIF p_kind = 'portal' THEN
    INSERT INTO public."Customer_full_profile" (id, phone, display_name, password_hash)
    VALUES (v_id, v_phone, 'زبون ' || p_name, velto_private.sha256_hex('secret-' || p_name));
  END IF;
  RETURN v_id;
END
$$;

CREATE FUNCTION test.id(p_name text) RETURNS uuid LANGUAGE sql STABLE AS $$
  SELECT id FROM test.accounts WHERE name = p_name
$$;

-- Makes the connection speak for the account (NULL: nobody), as a client does.
CREATE FUNCTION test.as_(p_name text) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('velto.token', coalesce((SELECT token FROM test.accounts WHERE name = p_name), ''), false);
  -- A session that speaks as the server takes the role the server takes for the account's requests.
  IF current_user IN ('velto_server', 'velto_portal') THEN
    PERFORM set_config('role', CASE velto.request_role() WHEN 'velto_portal' THEN 'velto_portal' ELSE 'velto_server' END,
                       false);
  END IF;
END
$$;

CREATE FUNCTION test.eq(p_actual anyelement, p_expected anyelement, p_what text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  IF p_actual IS DISTINCT FROM p_expected THEN
    RAISE EXCEPTION 'FAILED %: got %, expected %', p_what, p_actual, p_expected;
  END IF;
END
$$;

CREATE FUNCTION test.ok(p_condition boolean, p_what text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  IF p_condition IS NOT TRUE THEN
    RAISE EXCEPTION 'FAILED %', p_what;
  END IF;
END
$$;

-- The number of rows a statement touches or returns, run with the caller's rights.
CREATE FUNCTION test.rows(p_sql text) RETURNS bigint
LANGUAGE plpgsql AS $$
DECLARE
  v_count bigint;
BEGIN
  IF p_sql ~* '^\s*select' THEN
    EXECUTE 'SELECT count(*) FROM (' || p_sql || ') x' INTO v_count;
  ELSE
    EXECUTE p_sql;
    GET DIAGNOSTICS v_count = ROW_COUNT;
  END IF;
  RETURN v_count;
END
$$;

-- The SQLSTATE a statement fails with ('' when it succeeds); its changes are undone either way.
CREATE FUNCTION test.fails(p_sql text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v_state text;
BEGIN
  BEGIN
    EXECUTE p_sql;
    RAISE EXCEPTION USING ERRCODE = 'T0001', MESSAGE = 'succeeded';
  EXCEPTION WHEN OTHERS THEN
    GET STACKED DIAGNOSTICS v_state = RETURNED_SQLSTATE;
  END;
  RETURN CASE WHEN v_state = 'T0001' THEN '' ELSE v_state END;
END
$$;

-- The error message (MESSAGE) a statement fails with, for the auth codes.
CREATE FUNCTION test.failure_message(p_sql text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v_message text;
BEGIN
  BEGIN
    EXECUTE p_sql;
    RETURN '';
  EXCEPTION WHEN OTHERS THEN
    GET STACKED DIAGNOSTICS v_message = MESSAGE_TEXT;
  END;
  RETURN v_message;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA test TO velto_server, velto_portal;
