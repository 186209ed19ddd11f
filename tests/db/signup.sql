-- A sign-up opens an account only for a phone proved with a one-time code a moment before, and one
-- proof opens one account: no proof, another phone's, a stale one or one already taken is refused
-- with LocalAuth's code, and a refused sign-up leaves its proof for the next try.

CREATE TEMP TABLE cases (label text, proved text, age interval, email text, code text);
INSERT INTO cases VALUES
  ('no proof at all', NULL, NULL, '9647701234567@velto.app', 'phone_not_verified'),
  ('another phone''s proof', '+9647709999999', '0', '9647701234567@velto.app', 'phone_not_verified'),
  ('a proof older than half an hour', '+9647701234567', '31 minutes', '9647701234567@velto.app', 'phone_not_verified'),
  ('not a phone''s e-mail', '+9647701234567', '0', 'someone@velto.app', 'email_address_invalid'),
  ('a phone e-mail one digit short', '+964770123456', '0', '964770123456@velto.app', 'email_address_invalid'),
  ('a proof of 29 minutes ago', '+9647701234567', '29 minutes', '9647701234567@velto.app', '');
GRANT SELECT ON cases TO velto_server;

DO $$
DECLARE
  c record;
BEGIN
  FOR c IN SELECT * FROM cases LOOP
    DELETE FROM velto_private.otp_codes;
    IF c.proved IS NOT NULL THEN
      PERFORM test.prove_phone(c.proved, c.age);
    END IF;
    SET LOCAL ROLE velto_server;
    PERFORM test.eq(test.failure_message(format('SELECT velto.sign_up(%L, ''Secret-123'')', c.email)), c.code,
                    c.label);
    RESET ROLE;
    DELETE FROM velto_private.users;
  END LOOP;
END
$$;
SELECT test.eq((SELECT count(*) FROM velto_private.users), 0::bigint, 'the refusals opened no account');

-- A proof opens one account: the same phone under another domain finds it taken.
DELETE FROM velto_private.otp_codes;
SELECT test.prove_phone('+9647701234567');
SET ROLE velto_server;
SELECT test.ok(velto.sign_up('9647701234567@velto.app', 'Secret-123') ? 'access_token', 'a proved phone signs up');
SELECT set_config('velto.token', '', false);
SELECT test.eq(test.failure_message($$SELECT velto.sign_up('9647701234567@other.app', 'Secret-123')$$),
               'phone_not_verified', 'the proof is taken by the first account');
RESET ROLE;
SELECT test.ok((SELECT claimed_at IS NOT NULL FROM velto_private.otp_codes WHERE phone = '+9647701234567'),
               'the proof is marked claimed');
-- Deleting the account does not give its proof back.
DELETE FROM velto_private.users;
SET ROLE velto_server;
SELECT test.eq(test.failure_message($$SELECT velto.sign_up('9647701234567@velto.app', 'Secret-123')$$),
               'phone_not_verified', 'a claimed proof opens no second account');
RESET ROLE;

-- A sign-up refused for a taken e-mail leaves the proof for the next one.
SELECT velto.import_account('00000000-0000-4000-8000-0000000000e5', '9647705555555@velto.app', 'x', now());
SELECT test.prove_phone('+9647705555555');
SET ROLE velto_server;
SELECT test.eq(test.failure_message($$SELECT velto.sign_up('9647705555555@velto.app', 'Secret-123')$$),
               'user_already_exists', 'the e-mail is taken');
SELECT test.ok(velto.sign_up('9647705555555@other.app', 'Secret-123') ? 'access_token',
               'the proof is still there for the next sign-up');
SELECT set_config('velto.token', '', false);

-- Through the one-time-code function itself, the phone in another form each time.
RESET ROLE;
DELETE FROM velto_private.otp_codes;
SET ROLE velto_server;
SELECT test.eq(velto.invoke_function('otp', '{"phone": "+9647706666666"}', '/otp/send') -> 'status', '200', 'a code sent');
SELECT test.eq(test.failure_message($$SELECT velto.sign_up('9647706666666@velto.app', 'Secret-123')$$),
               'phone_not_verified', 'a code sent but not verified');
RESET ROLE;
UPDATE velto_private.otp_codes SET code_digest = encode(extensions.hmac('123456', salt, 'sha256'), 'hex');
SET ROLE velto_server;
SELECT test.eq(velto.invoke_function('otp', '{"phone": "07706666666", "code": "123456"}', '/otp/verify') -> 'body',
               '{"valid": true}', 'the code verified');
SELECT test.ok(velto.sign_up('9647706666666@velto.app', 'Secret-123') ? 'access_token', 'the verified phone signs up');
