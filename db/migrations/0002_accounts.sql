-- Accounts and sessions. A client names its session by setting velto.token to its access token
-- (any role may write any setting, so the setting is only ever compared with a digest here);
-- velto.uid() is the one place that turns it into a caller.

SET ROLE velto_owner;

CREATE TABLE velto_private.users (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  email text NOT NULL,
  encrypted_password text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz,
  -- The phone the login e-mail was made from ("+9647…"): one account per phone.
  phone text
);
CREATE UNIQUE INDEX users_email_key ON velto_private.users (lower(email));

-- Tokens are kept as their SHA-256 digests only.
CREATE TABLE velto_private.sessions (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL REFERENCES velto_private.users (id) ON DELETE CASCADE,
  access_digest text NOT NULL,
  refresh_digest text NOT NULL UNIQUE,
  access_expires_at timestamptz NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  refreshed_at timestamptz
);
CREATE INDEX sessions_access_digest_idx ON velto_private.sessions (access_digest);
CREATE INDEX sessions_user_id_idx ON velto_private.sessions (user_id);

CREATE FUNCTION velto_private.sha256_hex(p_text text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT SET search_path = pg_catalog AS $$
  SELECT encode(extensions.digest(convert_to(p_text, 'UTF8'), 'sha256'), 'hex')
$$;

CREATE FUNCTION velto.uid() RETURNS uuid
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT s.user_id FROM velto_private.sessions s
   WHERE s.access_digest = velto_private.sha256_hex(nullif(current_setting('velto.token', true), ''))
     AND s.access_expires_at > now()
   LIMIT 1
$$;

CREATE FUNCTION velto.role() RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT CASE
           WHEN u.id IS NULL THEN NULL
           WHEN EXISTS (SELECT 1 FROM public.users_full_profile p WHERE p.id = u.id) THEN 'merchant'
           WHEN EXISTS (SELECT 1 FROM public."Customer_full_profile" p WHERE p.id = u.id) THEN 'portal'
           ELSE 'account'
         END
    FROM (SELECT velto.uid() AS id) u
$$;

-- The "+964…" form of an Iraqi mobile number typed in any of its usual forms, or NULL.
CREATE FUNCTION velto_private.stored_phone(p_text text) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
  SELECT CASE
           WHEN length(d) = 13 AND d LIKE '9647%' THEN '+' || d
           WHEN length(d) = 11 AND d LIKE '07%' THEN '+964' || substr(d, 2)
           WHEN length(d) = 10 AND d LIKE '7%' THEN '+964' || d
         END
    FROM (SELECT regexp_replace(p_text, '[^0-9]', '', 'g') AS d) x
$$;

-- PBKDF2-HMAC-SHA256 as published (RFC 8018), for the secrets accounts carry over from the
-- embedded store: "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>".
CREATE FUNCTION velto_private.pbkdf2_sha256(p_password bytea, p_salt bytea, p_iterations integer,
                                            p_key_bytes integer) RETURNS bytea
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog AS $$
DECLARE
  v_key bytea := '\x';
  v_block integer := 1;
  v_u bytea;
  v_t bit(256);
BEGIN
  IF p_iterations < 1 OR p_key_bytes < 1 THEN
    RETURN v_key;
  END IF;
  WHILE length(v_key) < p_key_bytes LOOP
    v_u := extensions.hmac(p_salt || int4send(v_block), p_password, 'sha256');
    v_t := ('x' || encode(v_u, 'hex'))::bit(256);
    FOR i IN 2 .. p_iterations LOOP
      v_u := extensions.hmac(v_u, p_password, 'sha256');
      v_t := v_t # ('x' || encode(v_u, 'hex'))::bit(256);
    END LOOP;
    FOR j IN 0 .. 3 LOOP
      v_key := v_key || decode(lpad(to_hex(substring(v_t FROM j * 64 + 1 FOR 64)::bigint), 16, '0'), 'hex');
    END LOOP;
    v_block := v_block + 1;
  END LOOP;
  RETURN substring(v_key FROM 1 FOR p_key_bytes);
END
$$;

-- Whether a carried-over PBKDF2 secret holds the password. Secrets weaker than the policy are
-- refused rather than trusting whatever the row says.
CREATE FUNCTION velto_private.pbkdf2_verify(p_password text, p_stored text) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog AS $$
DECLARE
  v_parts text[] := string_to_array(p_stored, '$');
  v_iterations integer;
  v_salt bytea;
  v_expected bytea;
BEGIN
  IF p_password IS NULL OR array_length(v_parts, 1) IS DISTINCT FROM 4 OR v_parts[1] <> 'pbkdf2-sha256'
     OR v_parts[2] !~ '^[0-9]{1,9}$' THEN
    RETURN false;
  END IF;
  v_iterations := v_parts[2]::integer;
  IF v_iterations < 100000 OR v_iterations > 10000000 THEN
    RETURN false;
  END IF;
  BEGIN
    v_salt := decode(v_parts[3], 'base64');
    v_expected := decode(v_parts[4], 'base64');
  EXCEPTION WHEN others THEN
    RETURN false;
  END;
  IF length(v_salt) = 0 OR length(v_expected) <> 32 THEN
    RETURN false;
  END IF;
  RETURN velto_private.pbkdf2_sha256(convert_to(p_password, 'UTF8'), v_salt, v_iterations, 32) = v_expected;
END
$$;

CREATE FUNCTION velto_private.new_secret(p_password text) RETURNS text
LANGUAGE sql VOLATILE SET search_path = pg_catalog AS $$
  SELECT extensions.crypt(p_password, extensions.gen_salt('bf',
           (SELECT value::integer FROM velto_private.settings WHERE key = 'bcrypt_cost')))
$$;

CREATE FUNCTION velto_private.auth_error(p_code text, p_message text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = p_code, DETAIL = p_message;
END
$$;

CREATE FUNCTION velto_private.user_json(p_user velto_private.users) RETURNS jsonb
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
  SELECT jsonb_build_object('id', p_user.id, 'email', p_user.email,
                            'created_at', to_jsonb(p_user.created_at))
$$;

-- The session object the client keeps: its tokens, when the access token ends, and the account.
CREATE FUNCTION velto_private.session_json(p_access text, p_refresh text, p_expires timestamptz,
                                           p_user velto_private.users) RETURNS jsonb
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
  SELECT jsonb_build_object('access_token', p_access, 'refresh_token', p_refresh, 'token_type', 'bearer',
                            'expires_in', 3600, 'expires_at', floor(extract(epoch FROM p_expires))::bigint,
                            'user', velto_private.user_json(p_user))
$$;

-- A new session for the account, replacing the one the connection names (this device's previous
-- session), answered as the session object; only the tokens' digests are kept.
CREATE FUNCTION velto_private.start_session(p_user velto_private.users) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog AS $$
DECLARE
  v_access text := encode(extensions.gen_random_bytes(32), 'hex');
  v_refresh text := encode(extensions.gen_random_bytes(32), 'hex');
  v_expires timestamptz := now() + interval '3600 seconds';
BEGIN
  DELETE FROM velto_private.sessions
   WHERE access_digest = velto_private.sha256_hex(nullif(current_setting('velto.token', true), ''));
  INSERT INTO velto_private.sessions (user_id, access_digest, refresh_digest, access_expires_at)
  VALUES (p_user.id, velto_private.sha256_hex(v_access), velto_private.sha256_hex(v_refresh), v_expires);
  RETURN velto_private.session_json(v_access, v_refresh, v_expires, p_user);
END
$$;

CREATE FUNCTION velto_private.check_password(p_password text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
BEGIN
  -- The hosted service's minimum; the application asks for more in its own forms.
  IF p_password IS NULL OR length(p_password) < 6 THEN
    PERFORM velto_private.auth_error('weak_password', 'Password should be at least 6 characters.');
  END IF;
END
$$;

CREATE FUNCTION velto.sign_up(p_email text, p_password text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_email text := lower(btrim(coalesce(p_email, ''), E' \t\n\r\f\v'));
  v_user velto_private.users;
  v_phone text;
BEGIN
  IF v_email !~ '^[^@]+@[^@]+$' OR position(' ' IN v_email) > 0 THEN
    PERFORM velto_private.auth_error('email_address_invalid', 'Unable to validate email address: invalid format');
  END IF;
  PERFORM velto_private.check_password(p_password);
  v_phone := '+' || substring(v_email FROM '^(9647[0-9]{9})@');
  BEGIN
    INSERT INTO velto_private.users (email, encrypted_password, phone)
    VALUES (v_email, velto_private.new_secret(p_password), v_phone)
    RETURNING * INTO v_user;
  EXCEPTION WHEN unique_violation THEN
    PERFORM velto_private.auth_error('user_already_exists', 'User already registered');
  END;
  RETURN velto_private.start_session(v_user);
END
$$;

CREATE FUNCTION velto.sign_in(p_email text, p_password text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_user velto_private.users;
  v_ok boolean;
BEGIN
  SELECT * INTO v_user FROM velto_private.users
   WHERE lower(email) = lower(btrim(coalesce(p_email, ''), E' \t\n\r\f\v'));
  IF NOT FOUND THEN
    -- The same work as for a known account, so timing does not tell which e-mails exist.
    PERFORM velto_private.new_secret(coalesce(p_password, ''));
    PERFORM velto_private.auth_error('invalid_credentials', 'Invalid login credentials');
  END IF;
  IF v_user.encrypted_password LIKE 'pbkdf2-sha256$%' THEN
    v_ok := velto_private.pbkdf2_verify(p_password, v_user.encrypted_password);
    IF v_ok THEN
      -- A secret carried over from the embedded store becomes this server's kind.
      UPDATE velto_private.users SET encrypted_password = velto_private.new_secret(p_password)
       WHERE id = v_user.id;
    END IF;
  ELSE
    v_ok := p_password IS NOT NULL
            AND extensions.crypt(p_password, v_user.encrypted_password) = v_user.encrypted_password;
  END IF;
  IF NOT v_ok THEN
    PERFORM velto_private.auth_error('invalid_credentials', 'Invalid login credentials');
  END IF;
  RETURN velto_private.start_session(v_user);
END
$$;

-- A new access token for the session; the refresh token stays, so another window that restored
-- the same session keeps working.
CREATE FUNCTION velto.refresh_session(p_refresh_token text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_access text := encode(extensions.gen_random_bytes(32), 'hex');
  v_expires timestamptz := now() + interval '3600 seconds';
  v_user_id uuid;
  v_user velto_private.users;
BEGIN
  UPDATE velto_private.sessions
     SET access_digest = velto_private.sha256_hex(v_access), access_expires_at = v_expires, refreshed_at = now()
   WHERE refresh_digest = velto_private.sha256_hex(p_refresh_token)
  RETURNING user_id INTO v_user_id;
  IF v_user_id IS NULL THEN
    PERFORM velto_private.auth_error('session_not_found', 'Auth session missing!');
  END IF;
  SELECT * INTO v_user FROM velto_private.users WHERE id = v_user_id;
  RETURN velto_private.session_json(v_access, p_refresh_token, v_expires, v_user);
END
$$;

CREATE FUNCTION velto.sign_out() RETURNS void
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
  DELETE FROM velto_private.sessions
   WHERE access_digest = velto_private.sha256_hex(nullif(current_setting('velto.token', true), ''))
$$;

CREATE FUNCTION velto.current_user() RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT velto_private.user_json(u) FROM velto_private.users u WHERE u.id = velto.uid()
$$;

-- The password gate compares with the profiles' digest: it changes with the sign-in secret or not
-- at all. Whoever knew the old password is signed out everywhere else; this session goes on.
CREATE FUNCTION velto.update_password(p_new_password text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_uid uuid := velto.uid();
  v_user velto_private.users;
  v_gate text;
BEGIN
  IF v_uid IS NULL THEN
    PERFORM velto_private.auth_error('session_not_found', 'Auth session missing!');
  END IF;
  PERFORM velto_private.check_password(p_new_password);
  UPDATE velto_private.users SET encrypted_password = velto_private.new_secret(p_new_password), updated_at = now()
   WHERE id = v_uid RETURNING * INTO v_user;
  v_gate := velto_private.sha256_hex(btrim(p_new_password, E' \t\n\r\f\v'));
  UPDATE public.users_full_profile SET password_hash = v_gate WHERE id = v_uid;
  UPDATE public."Customer_full_profile" SET password_hash = v_gate WHERE id = v_uid;
  DELETE FROM velto_private.sessions
   WHERE user_id = v_uid
     AND access_digest <> velto_private.sha256_hex(nullif(current_setting('velto.token', true), ''));
  RETURN velto_private.user_json(v_user);
END
$$;

-- An account carried over from an embedded store keeps its id and its secret (rehashed at its
-- next sign-in). For the operator only.
CREATE FUNCTION velto.import_account(p_id uuid, p_email text, p_encrypted_password text,
                                     p_created_at timestamptz) RETURNS void
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
  INSERT INTO velto_private.users (id, email, encrypted_password, created_at, phone)
  VALUES (p_id, lower(btrim(p_email)), p_encrypted_password, p_created_at,
          '+' || substring(lower(btrim(p_email)) FROM '^(9647[0-9]{9})@'))
$$;

GRANT EXECUTE ON FUNCTION velto.uid(), velto.role(), velto.sign_up(text, text), velto.sign_in(text, text),
  velto.refresh_session(text), velto.sign_out(), velto.current_user(), velto.update_password(text)
  TO velto_client;

RESET ROLE;
