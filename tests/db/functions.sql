-- The edge functions answer as the embedded store's: send_notification only to a portal customer
-- who approved the merchant's link; the one-time codes hashed, expiring and limited.

SELECT test.account('a', 'merchant', '+9647700000001'), test.account('p', 'portal', '+9647700000003'),
       test.account('q', 'portal', '+9647700000004');
INSERT INTO customers (id, user_id) VALUES ('00000000-0000-4000-8000-0000000000a1', test.id('a')),
                                           ('00000000-0000-4000-8000-0000000000a2', test.id('a'));
INSERT INTO customer_links (user_id, customer_table_id, phone) VALUES
  (test.id('a'), '00000000-0000-4000-8000-0000000000a1', '07700000003'),
  (test.id('a'), '00000000-0000-4000-8000-0000000000a2', '07700000004');
UPDATE customer_links SET is_active = true WHERE phone = '07700000003';

CREATE TEMP TABLE notices (label text, caller text, body jsonb, status integer);
INSERT INTO notices VALUES
  ('before sign-in', NULL, jsonb_build_object('user_id', test.id('p'), 'title', 't', 'message', 'm'), 401),
  ('without a title', 'a', jsonb_build_object('user_id', test.id('p'), 'message', 'm'), 400),
  ('to a pending link''s customer', 'a', jsonb_build_object('user_id', test.id('q'), 'title', 't', 'message', 'm'), 403),
  ('to nobody''s id', 'a', '{"user_id": "x", "title": "t", "message": "m"}', 403),
  ('from the customer itself', 'p', jsonb_build_object('user_id', test.id('p'), 'title', 't', 'message', 'm'), 403),
  ('to the approved link''s customer', 'a',
   jsonb_build_object('user_id', test.id('p'), 'title', 'تم استلام دفعة', 'message', '25,000 د.ع'), 200);
GRANT SELECT ON notices TO velto_server;
SET ROLE velto_server;
SELECT test.as_(caller), test.eq((velto.invoke_function('send_notification', body) ->> 'status')::integer, status, label)
  FROM notices;
RESET ROLE;
SELECT test.eq((SELECT title || ' ' || message FROM velto_private.function_notices), 'تم استلام دفعة 25,000 د.ع',
               'the one notice recorded');
SET ROLE velto_server;
SELECT test.as_('a');
SELECT test.eq((velto.invoke_function('nothing', '{}') ->> 'status')::integer, 404, 'an unknown function');

-- One-time codes, before sign-in: by the phone in any form.
SELECT test.as_(NULL);
SELECT test.eq(velto.invoke_function('otp', '{}', '/otp/send'), '{"status": 400, "body": {"error": "phone is required"}}',
               'a code for no phone');
SELECT test.eq(velto.invoke_function('otp', '{"phone": "07701112233"}', '/otp/send') -> 'status', '200', 'a code sent');
SELECT test.eq(velto.invoke_function('otp', '{"phone": "+9647701112233"}', '/otp/send') -> 'status', '429',
               'another at once, in the other form');
SELECT test.eq(velto.invoke_function('otp', '{"phone": "07701112233", "code": "000000"}', '/otp/verify') -> 'body',
               '{"valid": false}', 'a wrong code');
RESET ROLE;
-- The code went to the gateway only; here the test knows it by setting it.
UPDATE velto_private.otp_codes SET code_digest = encode(extensions.hmac('123456', salt, 'sha256'), 'hex');
SET ROLE velto_server;
SELECT test.eq(velto.invoke_function('otp', '{"phone": "7701112233", "code": " 123456 "}', '/otp/verify') -> 'body' -> 'valid',
               'true', 'the right code');
RESET ROLE;
SELECT test.ok((SELECT verified_at IS NOT NULL AND proof_digest IS NOT NULL FROM velto_private.otp_codes
                 WHERE phone = '+9647701112233'), 'the phone is proved');
SET ROLE velto_server;
SELECT test.eq(velto.invoke_function('otp', '{"phone": "07701112233", "code": "123456"}', '/otp/verify') -> 'body',
               '{"valid": false}', 'a code counts once');

-- Five wrong tries end a code.
RESET ROLE;
UPDATE velto_private.otp_codes SET created_at = created_at - interval '2 minutes';
SET ROLE velto_server;
SELECT test.eq(velto.invoke_function('otp', '{"phone": "07701112233"}', '/otp/send') -> 'status', '200', 'a new code');
SELECT velto.invoke_function('otp', '{"phone": "07701112233", "code": "999999"}', '/otp/verify') FROM generate_series(1, 5);
SELECT test.eq(velto.invoke_function('otp', '{"phone": "07701112233", "code": "999999"}', '/otp/verify') -> 'status', '429',
               'the sixth try');
SELECT test.eq(test.fails('SELECT velto.otp_gateway_channel()'), '42501', 'the gateway''s channel is the operator''s');
