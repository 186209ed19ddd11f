-- A phone's proof belongs to whoever verified it: a verified code answers a one-time proof (kept
-- here as its digest only), and a sign-up opens an account only with that proof in hand; nothing
-- tells a device whether, or when, some phone was verified. A merchant profile's phone and e-mail
-- are its account's, and the profiles' password digest is the one the account's sign-up recorded.

SET ROLE velto_owner;

-- The password gate's digest (SHA-256 hex of the trimmed password) of the account, written with
-- its secret; the profiles take theirs from it. Accounts made earlier keep the one their profile
-- holds.
ALTER TABLE velto_private.users ADD COLUMN password_gate text;
UPDATE velto_private.users u
   SET password_gate = coalesce((SELECT p.password_hash FROM public.users_full_profile p WHERE p.id = u.id),
                                (SELECT p.password_hash FROM public."Customer_full_profile" p WHERE p.id = u.id));

-- The digest of the proof a verified code answered.
ALTER TABLE velto_private.otp_codes ADD COLUMN proof_digest text;

-- The phone's proof goes only to the one who typed its code.
CREATE OR REPLACE FUNCTION velto_private.otp_verify(p_phone text, p_code text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_row velto_private.otp_codes;
  v_match boolean;
  v_proof text;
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
  IF v_match THEN
    v_proof := encode(extensions.gen_random_bytes(32), 'hex');
  END IF;
  UPDATE velto_private.otp_codes
     SET attempts = attempts + 1, consumed = consumed OR v_match,
         verified_at = CASE WHEN v_match THEN clock_timestamp() ELSE verified_at END,
         proof_digest = CASE WHEN v_match THEN velto_private.sha256_hex(v_proof) ELSE proof_digest END
   WHERE id = v_row.id;
  IF NOT v_match THEN
    RETURN velto_private.reply(200, '{"valid": false}');
  END IF;
  RETURN velto_private.reply(200, jsonb_build_object('valid', true, 'proof', v_proof));
END
$$;

DROP FUNCTION velto.phone_verified_recently(text, integer);

-- Claims the fresh verification of the phone ("+9647…") whose proof is `p_proof`, or refuses with
-- phone_not_verified.
DROP FUNCTION velto_private.claim_phone_verification(text);
CREATE FUNCTION velto_private.claim_phone_verification(p_phone text, p_proof text) RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_phone text := velto_private.otp_phone(to_jsonb(p_phone));
BEGIN
  IF v_phone IS NOT NULL AND p_proof IS NOT NULL AND p_proof <> '' THEN
    -- The codes' own lock of the phone: two sign-ups at once cannot both take the one proof.
    PERFORM pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtext('velto.otp:' || v_phone));
    UPDATE velto_private.otp_codes SET claimed_at = clock_timestamp()
     WHERE phone = v_phone AND claimed_at IS NULL AND proof_digest = velto_private.sha256_hex(p_proof)
       AND verified_at >= clock_timestamp() - velto_private.sign_up_proof_lifetime();
    IF FOUND THEN
      RETURN;
    END IF;
  END IF;
  PERFORM velto_private.auth_error('phone_not_verified', 'The phone was not verified with a one-time code');
END
$$;

DROP FUNCTION velto.sign_up(text, text);
CREATE FUNCTION velto.sign_up(p_email text, p_password text, p_phone_proof text) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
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
  IF v_phone IS NULL THEN
    PERFORM velto_private.auth_error('email_address_invalid',
                                     'Unable to validate email address: not a phone''s login address');
  END IF;
  -- A taken e-mail is told as such before the proof is looked at, and leaves the proof unclaimed.
  IF EXISTS (SELECT 1 FROM velto_private.users u WHERE lower(u.email) = v_email) THEN
    PERFORM velto_private.auth_error('user_already_exists', 'User already registered');
  END IF;
  PERFORM velto_private.claim_phone_verification(v_phone, p_phone_proof);
  BEGIN
    INSERT INTO velto_private.users (email, encrypted_password, phone, password_gate)
    VALUES (v_email, velto_private.new_secret(p_password), v_phone,
            velto_private.sha256_hex(btrim(p_password, E' \t\n\r\f\v')))
    RETURNING * INTO v_user;
  EXCEPTION WHEN unique_violation THEN
    -- Another sign-up of the e-mail won meanwhile; raising undoes this one's claim as well.
    PERFORM velto_private.auth_error('user_already_exists', 'User already registered');
  END;
  RETURN velto_private.start_session(v_user);
END
$$;
GRANT EXECUTE ON FUNCTION velto.sign_up(text, text, text) TO velto_server;

-- A merchant profile's phone and e-mail are its account's, as a portal profile's phone is (0003):
-- a sign-in by phone finds its e-mail through the profile's phone, and links hand a phone's
-- contracts to the profile that holds it.
CREATE FUNCTION velto_private.merchant_profile_phone_of_account() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NEW.phone IS NOT NULL AND EXISTS (
       SELECT 1 FROM velto_private.users u WHERE u.id = NEW.id AND u.phone IS DISTINCT FROM NEW.phone) THEN
    PERFORM velto_private.refuse('42501', 'the phone of a merchant profile is the phone its account was created with');
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER users_full_profile_phone_of_account BEFORE INSERT OR UPDATE OF id, phone
  ON public.users_full_profile FOR EACH ROW EXECUTE FUNCTION velto_private.merchant_profile_phone_of_account();

CREATE FUNCTION velto_private.merchant_profile_email_of_account() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NEW.email IS NOT NULL AND EXISTS (
       SELECT 1 FROM velto_private.users u
        WHERE u.id = NEW.id AND lower(u.email) IS DISTINCT FROM lower(NEW.email)) THEN
    PERFORM velto_private.refuse('42501', 'the e-mail of a merchant profile is its account''s e-mail');
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER users_full_profile_email_of_account BEFORE INSERT OR UPDATE OF id, email
  ON public.users_full_profile FOR EACH ROW EXECUTE FUNCTION velto_private.merchant_profile_email_of_account();

-- A profile's password digest is its account's, whatever the client sent; only the store changes
-- it afterwards (with the password itself).
CREATE FUNCTION velto_private.profile_password_of_account() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_gate text;
BEGIN
  SELECT u.password_gate INTO v_gate FROM velto_private.users u WHERE u.id = NEW.id;
  IF v_gate IS NOT NULL THEN
    NEW.password_hash := v_gate;
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER users_full_profile_password_of_account BEFORE INSERT ON public.users_full_profile
  FOR EACH ROW EXECUTE FUNCTION velto_private.profile_password_of_account();
CREATE TRIGGER "Customer_full_profile_password_of_account" BEFORE INSERT ON public."Customer_full_profile"
  FOR EACH ROW EXECUTE FUNCTION velto_private.profile_password_of_account();

DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['users_full_profile', 'Customer_full_profile'] LOOP
    EXECUTE format('REVOKE UPDATE ON public.%I FROM velto_server', t);
    EXECUTE format('GRANT UPDATE (id, email, phone, display_name, gender, city, district, profile_image_base64, '
                   'created_at, onesignal_player_id) ON public.%I TO velto_server', t);
  END LOOP;
END
$$;

RESET ROLE;
