-- Accounts and sessions: the codes LocalAuth reports, tokens kept as digests only, a session that
-- ends everywhere it is named, the embedded store's PBKDF2 secrets carried over. A refused password
-- is answered as {"error": <code>} (it is counted, which a raised error would undo).

-- PBKDF2-HMAC-SHA256 as published, and the embedded store's own policy rounds.
CREATE TEMP TABLE vectors (label text, password bytea, salt bytea, iterations integer, key text);
INSERT INTO vectors VALUES
  ('one round', 'password', 'salt', 1, '120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b'),
  ('4096 rounds', 'password', 'salt', 4096, 'c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a'),
  ('two blocks', 'passwd', 'salt', 1, '55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc'
                                       '49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783'),
  ('arabic secret, the policy''s rounds', convert_to('كلمة-السر', 'UTF8'), '\x000102030405060708090a0b0c0d0e0f', 120000,
   'ca13c10e9edb5c730e24caaa039fec0210658057f7ee996e2d43c09105727483');
SELECT test.eq(encode(velto_private.pbkdf2_sha256(password, salt, iterations, length(key) / 2), 'hex'), key, label)
  FROM vectors;

-- An account carried over keeps its password; its secret becomes bcrypt at its first sign-in.
SELECT velto.import_account('00000000-0000-4000-8000-0000000000e1', '9647700000001@velto.app',
  'pbkdf2-sha256$120000$' || encode('\x000102030405060708090a0b0c0d0e0f'::bytea, 'base64') || '$'
  || encode(decode('ca13c10e9edb5c730e24caaa039fec0210658057f7ee996e2d43c09105727483', 'hex'), 'base64'),
  '2025-01-01T00:00:00Z');
SET ROLE velto_server;
SELECT test.eq(velto.sign_in('9647700000001@velto.app', 'كلمة-السر2') ->> 'error',
               'invalid_credentials', 'a carried-over account refuses a wrong password');
SELECT test.eq(velto.sign_in('9647700000001@velto.app', 'كلمة-السر') -> 'user' ->> 'id',
               '00000000-0000-4000-8000-0000000000e1', 'a carried-over account signs in');
RESET ROLE;
SELECT test.ok((SELECT encrypted_password LIKE '$2a$%' FROM velto_private.users
                 WHERE id = '00000000-0000-4000-8000-0000000000e1'), 'rehashed to bcrypt');
-- A digest weaker than the policy is refused whatever it says.
SELECT test.ok(NOT velto_private.pbkdf2_verify('password', 'pbkdf2-sha256$1$' || encode('salt'::bytea, 'base64') || '$'
  || encode(decode('120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b', 'hex'), 'base64')),
  'one round is below the policy');
SELECT velto.sign_out();
SELECT set_config('velto.token', '', false);

-- The phone the sign-ups below are for was proved with its code (signup.sql tests the proof).
SELECT test.prove_phone('+9647701234567', '0', 'proof-1');
-- The sessions the calls below answer, in tables made here: the server makes no temporary table.
CREATE TEMP TABLE s (session jsonb);
CREATE TEMP TABLE s2 (session jsonb);
CREATE TEMP TABLE s3 (session jsonb);
CREATE TEMP TABLE other (session jsonb);
CREATE TEMP TABLE s4 (session jsonb);
GRANT SELECT, INSERT ON s, s2, s3, other, s4 TO velto_server;
-- Sign-up's refusals, with LocalAuth's codes.
CREATE TEMP TABLE refusals (label text, call text, code text);
INSERT INTO refusals VALUES
  ('an e-mail without @', $$SELECT velto.sign_up('9647701234567', 'secret1', 'proof-1')$$, 'email_address_invalid'),
  ('an e-mail with a blank', $$SELECT velto.sign_up('a b@velto.app', 'secret1', 'proof-1')$$, 'email_address_invalid'),
  ('a short password', $$SELECT velto.sign_up('9647701234567@velto.app', '12345', 'proof-1')$$, 'weak_password'),
  ('a refresh token nobody has', $$SELECT velto.refresh_session('nothing')$$, 'session_not_found'),
  ('a password change without a session', $$SELECT velto.update_password('secret1', 'secret2')$$, 'session_not_found');
GRANT SELECT ON refusals TO velto_server;
SET ROLE velto_server;
SELECT test.eq(test.failure_message(call), code, label) FROM refusals;
SELECT test.eq(velto.sign_in('nobody@velto.app', 'secret1') ->> 'error', 'invalid_credentials', 'an unknown account');

-- Sign-up answers the session; the e-mail is kept trimmed and in small letters, its phone with it.
INSERT INTO s SELECT velto.sign_up(' 9647701234567@Velto.app ', 'Secret-123', 'proof-1');
SELECT test.eq(session -> 'user' ->> 'email', '9647701234567@velto.app', 'the e-mail as kept') FROM s;
SELECT test.eq(test.failure_message($$SELECT velto.sign_up('9647701234567@velto.app', 'other-1', 'proof-1')$$),
               'user_already_exists', 'one account per e-mail');
SELECT test.eq(velto.sign_in('9647701234567@velto.app', 'secret-123') ->> 'error',
               'invalid_credentials', 'a wrong password');
SELECT set_config('velto.token', session ->> 'access_token', false) FROM s;
SELECT test.eq(velto.uid()::text, session -> 'user' ->> 'id', 'the token names the account') FROM s;
SELECT test.eq(velto.current_user() ->> 'email', '9647701234567@velto.app', 'the current user');
SELECT test.eq(velto.role(), 'account', 'no profile yet');
RESET ROLE;
SELECT test.ok((SELECT phone = '+9647701234567' AND encrypted_password LIKE '$2a$%' FROM velto_private.users
                 WHERE email = '9647701234567@velto.app'), 'the account''s phone and bcrypt secret');
SELECT test.eq((SELECT count(*) FROM velto_private.sessions, s WHERE access_digest = session ->> 'access_token'
                   OR refresh_digest = session ->> 'refresh_token'), 0::bigint, 'tokens are kept as digests only');
SET ROLE velto_server;

-- Signing in again on this connection replaces its session; an expired access token names nobody
-- until it is refreshed, and the refresh replaces the refresh token, whose old one names nothing.
INSERT INTO s2 SELECT velto.sign_in('9647701234567@velto.app', 'Secret-123');
SELECT set_config('velto.token', session ->> 'access_token', false) FROM s;
SELECT test.eq(velto.uid(), NULL, 'the replaced session names nobody');
SELECT set_config('velto.token', session ->> 'access_token', false) FROM s2;
SELECT test.ok(velto.uid() IS NOT NULL, 'the new session');
RESET ROLE;
UPDATE velto_private.sessions SET access_expires_at = now() - interval '1 second';
SET ROLE velto_server;
SELECT test.eq(velto.uid(), NULL, 'an expired access token');
INSERT INTO s3 SELECT velto.refresh_session(session ->> 'refresh_token') FROM s2;
SELECT test.ok(s3.session ->> 'refresh_token' <> s2.session ->> 'refresh_token', 'a new refresh token') FROM s2, s3;
SELECT test.eq(test.failure_message(format('SELECT velto.refresh_session(%L)', session ->> 'refresh_token')),
               'session_not_found', 'the old refresh token is taken') FROM s2;
SELECT set_config('velto.token', session ->> 'access_token', false) FROM s3;
SELECT test.ok(velto.uid() IS NOT NULL, 'the refreshed session');

-- A password change writes the profiles' gate digest and ends the account's other sessions.
RESET ROLE;
INSERT INTO users_full_profile (id, phone) SELECT velto.uid(), '+9647701234567';
SET ROLE velto_server;
SELECT test.eq(velto.role(), 'merchant', 'a merchant');
-- Another device (a connection naming no session) signs in too.
SELECT set_config('velto.token', '', false);
INSERT INTO other SELECT velto.sign_in('9647701234567@velto.app', 'Secret-123');
SELECT set_config('velto.token', session ->> 'access_token', false) FROM s3;
SELECT test.eq(test.failure_message($$SELECT velto.update_password('Secret-123', '123')$$), 'weak_password',
               'a short new password');
SELECT test.eq(velto.update_password('Secret-124', 'New-secret-9') ->> 'error', 'invalid_credentials',
               'a wrong current password');
SELECT test.ok(velto.uid() IS NOT NULL AND velto.secret_matches('users_full_profile', 'password_hash', velto.uid(),
                 encode(sha256('Secret-123'), 'hex')), 'a refused change leaves the gate''s digest');
SELECT velto.update_password('Secret-123', 'New-secret-9');
SELECT test.ok(velto.uid() IS NOT NULL, 'this session goes on');
SELECT test.ok(velto.secret_matches('users_full_profile', 'password_hash', velto.uid(), encode(sha256('New-secret-9'), 'hex')),
               'the gate''s digest follows');
SELECT set_config('velto.token', session ->> 'access_token', false) FROM other;
SELECT test.eq(velto.uid(), NULL, 'the other session ended');
SELECT test.eq(velto.sign_in('9647701234567@velto.app', 'Secret-123') ->> 'error',
               'invalid_credentials', 'the old password');
INSERT INTO s4 SELECT velto.sign_in('9647701234567@velto.app', 'New-secret-9');

-- Signing out ends the session for every connection that names it.
SELECT set_config('velto.token', session ->> 'access_token', false) FROM s4;
SELECT velto.sign_out();
SELECT test.eq(velto.uid(), NULL, 'signed out');
SELECT test.eq(test.failure_message(format('SELECT velto.refresh_session(%L)', session ->> 'refresh_token')),
               'session_not_found', 'a signed-out session is not refreshed') FROM s4;
