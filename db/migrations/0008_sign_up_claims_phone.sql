-- Every account is a phone's, and only the one who proved the phone a moment before may open it:
-- a sign-up takes (claims) the newest verification of its phone's one-time code that no sign-up
-- has taken yet, in the same transaction as the account, so one proof opens one account and a
-- refused sign-up leaves the proof for the next try.

SET ROLE velto_owner;

ALTER TABLE velto_private.otp_codes ADD COLUMN claimed_at timestamptz;

-- How long a verified phone may wait for its sign-up: the wizard's last page in between.
CREATE FUNCTION velto_private.sign_up_proof_lifetime() RETURNS interval
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
  SELECT interval '30 minutes'
$$;

-- Claims a fresh verification of the phone ("+9647…"), or refuses with phone_not_verified.
CREATE FUNCTION velto_private.claim_phone_verification(p_phone text) RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog AS $$
DECLARE
  v_phone text := velto_private.otp_phone(to_jsonb(p_phone));
BEGIN
  IF v_phone IS NOT NULL THEN
    -- The codes' own lock of the phone: two sign-ups at once cannot both take the one proof.
    PERFORM pg_advisory_xact_lock(hashtext('velto.otp:' || v_phone));
    UPDATE velto_private.otp_codes SET claimed_at = clock_timestamp()
     WHERE claimed_at IS NULL
       AND id = (SELECT c.id FROM velto_private.otp_codes c
                  WHERE c.phone = v_phone AND c.claimed_at IS NULL
                    AND c.verified_at >= clock_timestamp() - velto_private.sign_up_proof_lifetime()
                  ORDER BY c.verified_at DESC LIMIT 1);
    IF FOUND THEN
      RETURN;
    END IF;
  END IF;
  PERFORM velto_private.auth_error('phone_not_verified', 'The phone was not verified with a one-time code');
END
$$;

CREATE OR REPLACE FUNCTION velto.sign_up(p_email text, p_password text) RETURNS jsonb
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
  IF v_phone IS NULL THEN
    PERFORM velto_private.auth_error('email_address_invalid',
                                     'Unable to validate email address: not a phone''s login address');
  END IF;
  -- A taken e-mail is told as such before the proof is looked at, and leaves the proof unclaimed.
  IF EXISTS (SELECT 1 FROM velto_private.users u WHERE lower(u.email) = v_email) THEN
    PERFORM velto_private.auth_error('user_already_exists', 'User already registered');
  END IF;
  PERFORM velto_private.claim_phone_verification(v_phone);
  BEGIN
    INSERT INTO velto_private.users (email, encrypted_password, phone)
    VALUES (v_email, velto_private.new_secret(p_password), v_phone)
    RETURNING * INTO v_user;
  EXCEPTION WHEN unique_violation THEN
    -- Another sign-up of the e-mail won meanwhile; raising undoes this one's claim as well.
    PERFORM velto_private.auth_error('user_already_exists', 'User already registered');
  END;
  RETURN velto_private.start_session(v_user);
END
$$;

RESET ROLE;
