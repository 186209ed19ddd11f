-- A sign-up opens an account only with the proof that its phone's one-time code answered a moment
-- before, and one proof opens one account: no proof, a made-up one, another phone's, a stale one or
-- one already taken is refused with LocalAuth's code, even while the phone's owner holds a fresh
-- one, and a refused sign-up leaves its proof for the next try.

CREATE TEMP TABLE cases (label text, proved text, age interval, presented text, email text, code text);
INSERT INTO cases VALUES
  ('no proof at all', NULL, NULL, NULL, '9647701234567@velto.app', 'phone_not_verified'),
  ('a made-up proof', NULL, NULL, repeat('ab', 32), '9647701234567@velto.app', 'phone_not_verified'),
  ('another phone''s proof', '+9647709999999', '0', NULL, '9647701234567@velto.app', 'phone_not_verified'),
  ('a proof older than half an hour', '+9647701234567', '31 minutes', NULL, '9647701234567@velto.app',
   'phone_not_verified'),
  ('not a phone''s e-mail', '+9647701234567', '0', NULL, 'someone@velto.app', 'email_address_invalid'),
  ('a phone e-mail one digit short', '+964770123456', '0', NULL, '964770123456@velto.app', 'email_address_invalid'),
  ('a proof of 29 minutes ago', '+9647701234567', '29 minutes', NULL, '9647701234567@velto.app', '');
GRANT SELECT ON cases TO velto_server;

DO $$
DECLARE
  c record;
  v_proof text;
BEGIN
  FOR c IN SELECT * FROM cases LOOP
    DELETE FROM velto_private.otp_codes;
    -- The phone's owner has just verified it; its proof is never presented here.
    PERFORM test.prove_phone('+9647701234567');
    v_proof := CASE WHEN c.proved IS NOT NULL THEN test.prove_phone(c.proved, c.age) ELSE c.presented END;
    SET LOCAL ROLE velto_server;
    PERFORM test.eq(test.failure_message(format('SELECT velto.sign_up(%L, ''Secret-123'', %L)', c.email, v_proof)),
                    c.code, c.label);
    RESET ROLE;
    DELETE FROM velto_private.users;
  END LOOP;
END
$$;
SELECT test.eq((SELECT count(*) FROM velto_private.users), 0::bigint, 'the refusals opened no account');

-- A proof opens one account: the same phone under another domain finds it taken.
DELETE FROM velto_private.otp_codes;
SELECT test.prove_phone('+9647701234567', '0', 'proof-1');
SET ROLE velto_server;
SELECT test.ok(velto.sign_up('9647701234567@velto.app', 'Secret-123', 'proof-1') ? 'access_token',
               'a proved phone signs up');
SELECT set_config('velto.token', '', false);
SELECT test.eq(test.failure_message($$SELECT velto.sign_up('9647701234567@other.app', 'Secret-123', 'proof-1')$$),
               'phone_not_verified', 'the proof is taken by the first account');
RESET ROLE;
SELECT test.ok((SELECT claimed_at IS NOT NULL FROM velto_private.otp_codes
                 WHERE proof_digest = velto_private.sha256_hex('proof-1')), 'the proof is marked claimed');
-- Deleting the account does not give its proof back.
DELETE FROM velto_private.users;
SET ROLE velto_server;
SELECT test.eq(test.failure_message($$SELECT velto.sign_up('9647701234567@velto.app', 'Secret-123', 'proof-1')$$),
               'phone_not_verified', 'a claimed proof opens no second account');
RESET ROLE;

-- A sign-up refused for a taken e-mail leaves the proof for the next one.
SELECT velto.import_account('00000000-0000-4000-8000-0000000000e5', '9647705555555@velto.app', 'x', now());
SELECT test.prove_phone('+9647705555555', '0', 'proof-5');
SET ROLE velto_server;
SELECT test.eq(test.failure_message($$SELECT velto.sign_up('9647705555555@velto.app', 'Secret-123', 'proof-5')$$),
               'user_already_exists', 'the e-mail is taken');
SELECT test.ok(velto.sign_up('9647705555555@other.app', 'Secret-123', 'proof-5') ? 'access_token',
               'the proof is still there for the next sign-up');
SELECT set_config('velto.token', '', false);

-- Through the one-time-code function itself, the phone in another form each time: only a right code
-- answers a proof, and only that proof opens the account, though anyone may ask right after the
-- check; nothing tells whether a phone was verified.
RESET ROLE;
DELETE FROM velto_private.otp_codes;
SET ROLE velto_server;
SELECT test.eq(velto.invoke_function('otp', '{"phone": "+9647706666666"}', '/otp/send') -> 'status', '200', 'a code sent');
SELECT test.eq(test.failure_message($$SELECT velto.sign_up('9647706666666@velto.app', 'Secret-123', NULL)$$),
               'phone_not_verified', 'a code sent but not verified');
SELECT test.eq(velto.invoke_function('otp', '{"phone": "07706666666", "code": "x"}', '/otp/verify') -> 'body',
               '{"valid": false}', 'a wrong code answers no proof');
RESET ROLE;
UPDATE velto_private.otp_codes SET code_digest = encode(extensions.hmac('123456', salt, 'sha256'), 'hex');
SET ROLE velto_server;
SELECT velto.invoke_function('otp', '{"phone": "07706666666", "code": "123456"}', '/otp/verify') -> 'body' AS verified \gset
SELECT test.eq((SELECT array_agg(k ORDER BY k) FROM jsonb_object_keys(:'verified'::jsonb) k), ARRAY['proof', 'valid'],
               'the right code answers its proof');
SELECT test.eq(:'verified'::jsonb -> 'valid', 'true', 'the code verified');
SELECT test.eq(test.fails($$SELECT velto.phone_verified_recently('+9647706666666', 600)$$), '42883',
               'no function tells whether the phone was verified');
SELECT test.eq(test.failure_message($$SELECT velto.sign_up('9647706666666@velto.app', 'Attacker-1', NULL)$$),
               'phone_not_verified', 'the verified phone without its proof');
SELECT test.ok(velto.sign_up('9647706666666@velto.app', 'Secret-123', :'verified'::jsonb ->> 'proof') ? 'access_token',
               'the verified phone signs up with its proof');
SELECT set_config('velto.token', '', false);
RESET ROLE;
SELECT test.ok((SELECT proof_digest = velto_private.sha256_hex(:'verified'::jsonb ->> 'proof')
                  FROM velto_private.otp_codes WHERE phone = '+9647706666666'), 'the proof is kept as its digest');

-- A merchant profile's phone and e-mail are its account's; a profile's password digest is the one
-- the account's sign-up recorded, whatever the client sends, and only the store changes it.
SELECT test.account('m', 'none', '+9647707777777'), test.account('c', 'none', '+9647707777778');
-- Each write is undone again (test.fails); the ones of the second step meet the profiles written
-- in between.
CREATE TEMP TABLE profile_writes (step integer, label text, caller text, statement text, state text);
INSERT INTO profile_writes VALUES
  (1, 'another phone', 'm', $$INSERT INTO users_full_profile (id, phone) VALUES (velto.uid(), '+9647707777770')$$,
   '42501'),
  (1, 'another e-mail', 'm', $$INSERT INTO users_full_profile (id, email) VALUES (velto.uid(), 'other@velto.app')$$,
   '42501'),
  (1, 'the account''s phone and e-mail', 'm',
   $$INSERT INTO users_full_profile (id, phone, email) VALUES (velto.uid(), '+9647707777777', '9647707777777@Velto.app')$$,
   ''),
  (1, 'an upsert of the merchant''s digest', 'm',
   $$INSERT INTO users_full_profile AS w (id, password_hash) VALUES (velto.uid(), 'forged')
     ON CONFLICT (id) DO UPDATE SET password_hash = EXCLUDED.password_hash$$, '42501'),
  (2, 'a change of the phone', 'm', $$UPDATE users_full_profile SET phone = '+9647707777770'$$, '42501'),
  (2, 'a change of the e-mail', 'm', $$UPDATE users_full_profile SET email = 'other@velto.app'$$, '42501'),
  (2, 'a change of the merchant''s digest', 'm', $$UPDATE users_full_profile SET password_hash = 'forged'$$, '42501'),
  (2, 'a change of the name', 'm', $$UPDATE users_full_profile SET display_name = 'تاجر'$$, ''),
  (2, 'a change of the customer''s digest', 'c', $$UPDATE "Customer_full_profile" SET password_hash = 'forged'$$,
   '42501');
GRANT SELECT ON profile_writes TO velto_server;
SET ROLE velto_server;
SELECT test.as_(caller), test.eq(test.fails(statement), state, label) FROM profile_writes WHERE step = 1;
-- The profiles as clients write them: a digest of the client's own, and none.
SELECT test.as_('m');
INSERT INTO users_full_profile (id, phone, email, password_hash)
VALUES (velto.uid(), '+9647707777777', '9647707777777@velto.app', 'forged');
SELECT test.as_('c');
INSERT INTO "Customer_full_profile" (id, phone) VALUES (velto.uid(), '+9647707777778');
SELECT test.as_(caller), test.eq(test.fails(statement), state, label) FROM profile_writes WHERE step = 2;
RESET ROLE;
SELECT test.eq((SELECT array_agg(p.password_hash = velto_private.sha256_hex('secret-' || a.name) ORDER BY a.name)
                  FROM test.accounts a
                  JOIN (SELECT id, password_hash FROM users_full_profile
                        UNION ALL SELECT id, password_hash FROM "Customer_full_profile") p ON p.id = a.id
                 WHERE a.name IN ('m', 'c')),
               ARRAY[true, true], 'the profiles'' digests are their accounts''');
