-- One merchant's rows are out of every other account's reach, whatever the client sends: rows of
-- another merchant are not seen, not changed, not deleted, not created in its name and not
-- referred to; a forged or stolen-shape token names nobody.

SELECT test.account('a'), test.account('b'), test.account('p', 'portal');

-- Merchant a's shop, written as a superuser would seed it.
INSERT INTO customers (id, user_id, cust_name) VALUES ('00000000-0000-4000-8000-00000000000a', test.id('a'), 'زبون أ');
INSERT INTO groups (id, user_id, group_name) VALUES ('00000000-0000-4000-8000-0000000000a1', test.id('a'), 'مجموعة أ');
INSERT INTO installments (id, user_id, customer_id, group_id, total_with_interest, remaining_amount)
VALUES ('00000000-0000-4000-8000-0000000000c1', test.id('a'), '00000000-0000-4000-8000-00000000000a',
        '00000000-0000-4000-8000-0000000000a1', 1000, 1000);
INSERT INTO delegates (id, user_id, username, password)
VALUES ('00000000-0000-4000-8000-0000000000d1', test.id('a'), 'علي', repeat('ab', 32));
INSERT INTO customers (id, user_id, cust_name) VALUES ('00000000-0000-4000-8000-00000000000b', test.id('b'), 'زبون ب');
INSERT INTO groups (id, user_id, group_name) VALUES ('00000000-0000-4000-8000-0000000000b1', test.id('b'), 'مجموعة ب');

SET ROLE velto_server;

-- The owner sees its rows.
SELECT test.as_('a');
SELECT test.eq(test.rows('SELECT * FROM customers'), 1::bigint, 'a sees its customer');
SELECT test.eq(test.rows('SELECT * FROM installments'), 1::bigint, 'a sees its contract');
SELECT test.eq(test.rows($$UPDATE customers SET cust_note = 'x' WHERE id = '00000000-0000-4000-8000-00000000000a'$$),
               1::bigint, 'a updates its customer');

-- Another merchant, a portal customer without a link, anonymous, a forged token, and another
-- account's id as the token: none sees, changes or deletes a's rows.
RESET ROLE;
CREATE TEMP TABLE callers (label text, token text);
INSERT INTO callers VALUES
  ('merchant b', (SELECT token FROM test.accounts WHERE name = 'b')),
  ('portal customer', (SELECT token FROM test.accounts WHERE name = 'p')),
  ('anonymous', ''),
  ('garbage token', 'garbage'),
  ('a''s id as token', (SELECT id::text FROM test.accounts WHERE name = 'a')),
  ('a''s refresh token', (SELECT refresh FROM test.accounts WHERE name = 'a'));
GRANT SELECT ON callers TO velto_server;
SET ROLE velto_server;

DO $$
DECLARE
  c record;
  t text;
BEGIN
  FOR c IN SELECT * FROM callers LOOP
    PERFORM set_config('velto.token', c.token, false);
    FOREACH t IN ARRAY ARRAY['customers', 'groups', 'installments', 'delegates', 'payments'] LOOP
      PERFORM test.eq(test.rows(format('SELECT id FROM %I WHERE user_id = %L', t, test.id('a'))), 0::bigint,
                      c.label || ' sees no ' || t);
      PERFORM test.eq(test.rows(format('UPDATE %I SET created_at = now() WHERE user_id = %L', t, test.id('a'))),
                      0::bigint, c.label || ' updates no ' || t);
      PERFORM test.eq(test.rows(format('DELETE FROM %I WHERE user_id = %L', t, test.id('a'))), 0::bigint,
                      c.label || ' deletes no ' || t);
    END LOOP;
    PERFORM test.eq(test.fails(format(
      'INSERT INTO customers (user_id, cust_name) VALUES (%L, ''x'')', test.id('a'))), '42501',
      c.label || ' creates no customer in a''s name');
    PERFORM test.eq(test.rows('SELECT id FROM users_full_profile WHERE id = ' || quote_literal(test.id('a'))),
      0::bigint, c.label || ' sees no profile of a');
  END LOOP;
END
$$;

-- A merchant never refers to another merchant's rows, though a plain key would take them.
SELECT test.as_('b');
SELECT test.eq(test.fails($$INSERT INTO installments (user_id, customer_id)
  VALUES ((SELECT id FROM test.accounts WHERE name = 'b'), '00000000-0000-4000-8000-00000000000a')$$),
  '23503', 'b''s contract for a''s customer');
SELECT test.eq(test.fails($$INSERT INTO installments (user_id, customer_id, group_id)
  VALUES ((SELECT id FROM test.accounts WHERE name = 'b'), '00000000-0000-4000-8000-00000000000b',
          '00000000-0000-4000-8000-0000000000a1')$$),
  '23503', 'b''s contract in a''s group');
SELECT test.eq(test.fails($$INSERT INTO payments (user_id, customer_id, group_id)
  VALUES ((SELECT id FROM test.accounts WHERE name = 'b'), '00000000-0000-4000-8000-00000000000b',
          '00000000-0000-4000-8000-0000000000a1')$$),
  '23503', 'b''s payment naming a''s group (a reference kept for embedding only)');
SELECT test.eq(test.fails($$INSERT INTO payments (user_id, customer_id, delegate_id)
  VALUES ((SELECT id FROM test.accounts WHERE name = 'b'), '00000000-0000-4000-8000-00000000000b',
          '00000000-0000-4000-8000-0000000000d1')$$),
  '23503', 'b''s payment naming a''s delegate');
SELECT test.eq(test.fails($$INSERT INTO customer_accounts (user_id, username, customer_id)
  VALUES ((SELECT id FROM test.accounts WHERE name = 'b'), '07700000001', '00000000-0000-4000-8000-00000000000a')$$),
  '23503', 'b''s portal account for a''s customer');
SELECT test.eq(test.fails($$UPDATE customers SET user_id = (SELECT id FROM test.accounts WHERE name = 'a')$$),
  '42501', 'b hands its customer to a');

-- A portal customer writes no merchant rows, not even in its own name.
SELECT test.as_('p');
SELECT test.eq(test.fails($$INSERT INTO customers (user_id, cust_name)
  VALUES ((SELECT id FROM test.accounts WHERE name = 'p'), 'x')$$), '42501', 'portal customer creates a customer');
SELECT test.eq(test.fails($$INSERT INTO users_full_profile (id, phone)
  VALUES ((SELECT id FROM test.accounts WHERE name = 'p'), '+9647000000009')$$), '42501',
  'portal customer makes itself a merchant profile');

-- Secrets are compared, never read; the comparison answers only for the caller's own rows.
SELECT test.as_('a');
SELECT test.eq(test.fails('SELECT password FROM delegates'), '42501', 'a delegate''s digest is not readable');
SELECT test.eq(test.fails('SELECT password_hash FROM users_full_profile'), '42501', 'the gate''s digest is not readable');
SELECT test.ok(velto.secret_matches('delegates', 'password', '00000000-0000-4000-8000-0000000000d1', repeat('ab', 32)),
               'a compares its delegate''s digest');
SELECT test.ok(velto.secret_matches('users_full_profile', 'password_hash', test.id('a'),
                                    encode(sha256('secret-a'), 'hex')), 'a''s password gate');
SELECT test.as_('b');
SELECT test.ok(NOT velto.secret_matches('delegates', 'password', '00000000-0000-4000-8000-0000000000d1', repeat('ab', 32)),
               'b learns nothing of a''s delegate');
SELECT test.eq(test.fails($$SELECT velto.secret_matches('customer_accounts', 'password', gen_random_uuid(), 'x')$$),
               '42501', 'a portal code is never compared');

-- The private schema is out of reach.
SELECT test.eq(test.fails('SELECT * FROM velto_private.sessions'), '42501', 'sessions are not readable');
SELECT test.eq(test.fails($$SELECT velto_private.sha256_hex('x')$$), '42501', 'private functions are not callable');
SELECT test.eq(test.fails($$SELECT velto.import_account(gen_random_uuid(), 'x@y', 'z', now())$$), '42501',
               'accounts are imported by the operator only');

-- Before sign-in: the configuration row and the update notice, read only.
SELECT test.as_('');
SELECT test.eq((SELECT supabase_url FROM app_config WHERE app_name = 'velto' AND env = 'production'), 'postgres:',
               'the configuration before sign-in');
SELECT test.eq(test.fails($$UPDATE app_config SET supabase_url = 'https://elsewhere'$$), '42501',
               'nobody changes the configuration');
SELECT test.eq(test.fails($$INSERT INTO app_updates (latest_version) VALUES ('9.9')$$), '42501', 'nor the update notice');

-- What a client only reads, or only adds, it does not update: the refusal says so, as the
-- embedded store's does.
SELECT test.as_('a');
DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['payments_delete', 'installments_delete', 'news', 'newsCustomer', 'app_config',
                           'app_updates', 'customer_feedback'] LOOP
    PERFORM test.eq(test.fails(format('UPDATE %I SET created_at = now()', t)), '42501', 'a updates no ' || t);
  END LOOP;
END
$$;
