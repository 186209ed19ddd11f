-- Sessions and sign-ins the database keeps safe by itself. A refresh token is taken once: each
-- renewal answers a new one and the old one names nothing any more, and a refresh token left
-- unused for 30 days ends its session. A password is tried against an account at a pace: after 5
-- wrong ones in a row the account refuses every try (the right password too) for a wait that
-- starts at 30 seconds and doubles up to 15 minutes; a right one clears the count. A password
-- change asks for the current password, under the same count.
--
-- A wrong password must be counted although it is refused, so the functions that check one answer
-- that refusal as {"error": <code>} rather than raising it (which would undo the count); the
-- server passes it on to the device as the refusal it is.

SET ROLE velto_owner;

ALTER TABLE velto_private.users
  ADD COLUMN failed_sign_ins integer NOT NULL DEFAULT 0,
  ADD COLUMN sign_in_wait_until timestamptz;

-- How long a refresh token lives without being used.
CREATE FUNCTION velto_private.refresh_lifetime() RETURNS interval
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT interval '30 days'
$$;

-- A refusal that keeps what the call wrote: the answer the server turns into the refusal's error.
CREATE FUNCTION velto_private.auth_refusal(p_code text) RETURNS jsonb
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT pg_catalog.jsonb_build_object('error', p_code)
$$;

-- Whether `p_password` opens the account, at the account's pace: NULL when it does (the count of
-- wrong ones cleared, a secret carried over from the embedded store rehashed), else the refusal's
-- code: too_many_attempts inside a wait, without looking at the password; invalid_credentials for a
-- wrong one, counted, and from the 5th in a row on a wait of 30 s, doubling with each further one
-- up to 15 minutes. The caller holds the account's row locked, so tries at once take turns.
CREATE FUNCTION velto_private.admit_password(p_user velto_private.users, p_password text) RETURNS text
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_ok boolean;
  v_carried boolean := p_user.encrypted_password LIKE 'pbkdf2-sha256$%';
BEGIN
  IF p_user.sign_in_wait_until > pg_catalog.clock_timestamp() THEN
    RETURN 'too_many_attempts';
  END IF;
  IF v_carried THEN
    v_ok := velto_private.pbkdf2_verify(p_password, p_user.encrypted_password);
  ELSE
    v_ok := p_password IS NOT NULL
            AND extensions.crypt(p_password, p_user.encrypted_password) = p_user.encrypted_password;
  END IF;
  IF NOT v_ok THEN
    UPDATE velto_private.users
       SET failed_sign_ins = failed_sign_ins + 1,
           sign_in_wait_until = CASE WHEN failed_sign_ins + 1 >= 5
                                     THEN pg_catalog.clock_timestamp()
                                          + pg_catalog.make_interval(secs => least(900, 30 << least(failed_sign_ins - 4, 10)))
                                     ELSE sign_in_wait_until END
     WHERE id = p_user.id;
    RETURN 'invalid_credentials';
  END IF;
  IF v_carried THEN
    -- A secret carried over from the embedded store becomes this server's kind.
    UPDATE velto_private.users
       SET encrypted_password = velto_private.new_secret(p_password), failed_sign_ins = 0, sign_in_wait_until = NULL
     WHERE id = p_user.id;
  ELSIF p_user.failed_sign_ins <> 0 OR p_user.sign_in_wait_until IS NOT NULL THEN
    UPDATE velto_private.users SET failed_sign_ins = 0, sign_in_wait_until = NULL WHERE id = p_user.id;
  END IF;
  RETURN NULL;
END
$$;

CREATE OR REPLACE FUNCTION velto.sign_in(p_email text, p_password text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_user velto_private.users;
  v_refused text;
BEGIN
  SELECT * INTO v_user FROM velto_private.users
   WHERE pg_catalog.lower(email) = pg_catalog.lower(pg_catalog.btrim(coalesce(p_email, ''), E' \t\n\r\f\v'))
     FOR UPDATE;
  IF NOT FOUND THEN
    -- The same work as for a known account, so timing does not tell which e-mails exist.
    PERFORM velto_private.new_secret(coalesce(p_password, ''));
    RETURN velto_private.auth_refusal('invalid_credentials');
  END IF;
  v_refused := velto_private.admit_password(v_user, p_password);
  IF v_refused IS NOT NULL THEN
    RETURN velto_private.auth_refusal(v_refused);
  END IF;
  RETURN velto_private.start_session(v_user);
END
$$;

-- A new access token and a new refresh token for the session the refresh token names, if it was
-- used within its lifetime; the old refresh token names nothing from now on.
CREATE OR REPLACE FUNCTION velto.refresh_session(p_refresh_token text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_access text := pg_catalog.encode(extensions.gen_random_bytes(32), 'hex');
  v_refresh text := pg_catalog.encode(extensions.gen_random_bytes(32), 'hex');
  v_expires timestamptz := pg_catalog.now() + interval '3600 seconds';
  v_user_id uuid;
  v_user velto_private.users;
BEGIN
  UPDATE velto_private.sessions
     SET access_digest = velto_private.sha256_hex(v_access), refresh_digest = velto_private.sha256_hex(v_refresh),
         access_expires_at = v_expires, refreshed_at = pg_catalog.now()
   WHERE refresh_digest = velto_private.sha256_hex(p_refresh_token)
     AND coalesce(refreshed_at, created_at) > pg_catalog.now() - velto_private.refresh_lifetime()
  RETURNING user_id INTO v_user_id;
  IF v_user_id IS NULL THEN
    PERFORM velto_private.auth_error('session_not_found', 'Auth session missing!');
  END IF;
  SELECT * INTO v_user FROM velto_private.users WHERE id = v_user_id;
  RETURN velto_private.session_json(v_access, v_refresh, v_expires, v_user);
END
$$;

-- The password gate compares with the profiles' digest: it changes with the sign-in secret and the
-- account's own gate digest, or not at all. Only the holder of the current password changes it;
-- whoever knew the old one is signed out everywhere else, and this session goes on.
DROP FUNCTION velto.update_password(text);
CREATE FUNCTION velto.update_password(p_current_password text, p_new_password text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_uid uuid := velto.uid();
  v_user velto_private.users;
  v_refused text;
  v_gate text;
BEGIN
  IF v_uid IS NULL THEN
    PERFORM velto_private.auth_error('session_not_found', 'Auth session missing!');
  END IF;
  SELECT * INTO v_user FROM velto_private.users WHERE id = v_uid FOR UPDATE;
  IF NOT FOUND THEN
    PERFORM velto_private.auth_error('session_not_found', 'Auth session missing!');
  END IF;
  v_refused := velto_private.admit_password(v_user, p_current_password);
  IF v_refused IS NOT NULL THEN
    RETURN velto_private.auth_refusal(v_refused);
  END IF;
  PERFORM velto_private.check_password(p_new_password);
  v_gate := velto_private.sha256_hex(pg_catalog.btrim(p_new_password, E' \t\n\r\f\v'));
  UPDATE velto_private.users
     SET encrypted_password = velto_private.new_secret(p_new_password), password_gate = v_gate, updated_at = pg_catalog.now()
   WHERE id = v_uid RETURNING * INTO v_user;
  UPDATE public.users_full_profile SET password_hash = v_gate WHERE id = v_uid;
  UPDATE public."Customer_full_profile" SET password_hash = v_gate WHERE id = v_uid;
  DELETE FROM velto_private.sessions
   WHERE user_id = v_uid
     AND access_digest <> velto_private.sha256_hex(nullif(pg_catalog.current_setting('velto.token', true), ''));
  RETURN velto_private.user_json(v_user);
END
$$;

GRANT EXECUTE ON FUNCTION velto.update_password(text, text) TO velto_server;

RESET ROLE;
