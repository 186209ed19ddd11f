-- What a portal customer sees and may write, the consent that is its own, the one account per
-- phone, and the rules the store keeps whoever writes (portal codes, debt books, digests).

SELECT test.account('a', 'merchant', '+9647700000001'), test.account('b', 'merchant', '+9647700000002'),
       test.account('p', 'portal', '+9647700000003');
INSERT INTO customers (id, user_id, cust_name) VALUES
  ('00000000-0000-4000-8000-0000000000a1', test.id('a'), 'مربوط'),
  ('00000000-0000-4000-8000-0000000000a2', test.id('a'), 'غير مربوط'),
  ('00000000-0000-4000-8000-0000000000a3', test.id('a'), 'ربط معلق');
INSERT INTO installments (user_id, customer_id, total_with_interest)
SELECT test.id('a'), id, 100 FROM customers;
INSERT INTO customer_links (user_id, customer_table_id, phone, is_active, customer_profile_id) VALUES
  (test.id('a'), '00000000-0000-4000-8000-0000000000a1', '07700000003', false, test.id('p')),
  (test.id('a'), '00000000-0000-4000-8000-0000000000a3', '+9647700000003x', false, test.id('p'));
UPDATE customer_links SET is_active = true WHERE customer_table_id = '00000000-0000-4000-8000-0000000000a1';

SET ROLE velto_server;
SELECT test.as_('p');
SELECT test.eq(test.rows('SELECT id FROM installments'), 1::bigint, 'p sees the contracts of its active link only');
SELECT test.eq(test.rows('SELECT id FROM customer_links'), 2::bigint, 'p sees its links, pending too');
SELECT test.eq(test.rows('SELECT id FROM customers'), 0::bigint, 'p sees no customer rows');
SELECT test.eq((SELECT display_name FROM users_full_profile), 'تاجر a', 'p sees the linked merchant''s name');
SELECT test.eq(test.rows('UPDATE installments SET remaining_amount = 0'), 0::bigint, 'p changes no contract');
SELECT test.eq(test.rows('UPDATE customer_links SET is_active = true, phone = ''x'''), 0::bigint,
               'p writes nothing of a link but its switch');
SELECT test.eq(test.rows($$UPDATE customer_links SET is_active = true
                           WHERE customer_table_id = '00000000-0000-4000-8000-0000000000a3'$$), 1::bigint, 'p consents');
SELECT test.eq(test.rows('SELECT id FROM installments'), 2::bigint, 'the consented link opens its contracts');
SELECT test.eq(test.fails($$INSERT INTO customer_feedback (customer_id, content) VALUES ((SELECT id FROM test.accounts WHERE name = 'a'), 'x')$$),
               '42501', 'feedback in another''s name');
SELECT test.eq(test.fails($$INSERT INTO customer_feedback (customer_id, content) VALUES (velto.uid(), 'شكرا')$$), '',
               'p''s own feedback');
SELECT test.eq(test.fails($$UPDATE "Customer_full_profile" SET phone = '+9647700000009'$$), '42501',
               'a portal profile keeps its account''s phone');

-- The merchant writes its links but never the switch.
SELECT test.as_('a');
SELECT test.eq(test.rows('UPDATE customer_links SET is_active = false'), 0::bigint, 'a turns no link off');
SELECT test.eq(test.rows('UPDATE customer_links SET phone = btrim(phone)'), 2::bigint, 'a writes its links'' phones');
SELECT test.eq(test.fails($$INSERT INTO customer_links (user_id, customer_table_id, phone, customer_profile_id)
  VALUES (velto.uid(), '00000000-0000-4000-8000-0000000000a2', '07700000005', velto.uid())$$), '42501',
  'the portal account of a link is the store''s to find');
-- A link starts pending when the phone's customer has signed up, whatever the client sends, and
-- finds that customer by the phone in any of its forms; a phone nobody signed up with may start active.
RESET ROLE;
DELETE FROM customer_links WHERE customer_table_id = '00000000-0000-4000-8000-0000000000a3';
SET ROLE velto_server;
SELECT test.as_('a');
INSERT INTO customer_links (user_id, customer_table_id, phone, is_active)
VALUES (velto.uid(), '00000000-0000-4000-8000-0000000000a3', '0770 000 0003', true),
       (velto.uid(), '00000000-0000-4000-8000-0000000000a2', '07700000008', true);
SELECT test.eq((SELECT is_active::text || ' ' || (customer_profile_id = (SELECT id FROM test.accounts WHERE name = 'p'))::text
                  FROM customer_links WHERE customer_table_id = '00000000-0000-4000-8000-0000000000a3'),
               'false true', 'a signed-up customer''s link starts pending and names it');
SELECT test.eq((SELECT is_active FROM customer_links WHERE customer_table_id = '00000000-0000-4000-8000-0000000000a2'), true,
               'a link for a phone nobody signed up with');

-- One account per phone, merchant or portal customer.
RESET ROLE;
SELECT test.account('c', 'none', '+9647700000004');
SET ROLE velto_server;
SELECT test.as_('c');
SELECT test.eq(test.fails($$INSERT INTO users_full_profile (id, phone) VALUES (velto.uid(), '+9647700000001')$$), '23505',
               'a phone that is another''s');
SELECT test.eq(test.fails($$INSERT INTO users_full_profile (id, phone) VALUES (velto.uid(), '+9647700000004')$$), '',
               'the account''s own phone');

-- Lookups by phone answer only what the embedded store shows.
SELECT test.as_(NULL);
SELECT test.eq((SELECT array_agg(x ORDER BY x) FROM velto.profiles_by_phone('users_full_profile', '+9647700000001') x),
               ARRAY['{"phone": "+9647700000001"}'::jsonb], 'before sign-in: the phone only');
SELECT test.as_('b');
SELECT test.eq((SELECT array_agg(x ->> 'display_name') FROM velto.profiles_by_phone('users_full_profile', '+9647700000001') x),
               ARRAY[NULL::text], 'another merchant: no name');
SELECT test.eq(test.fails($$SELECT velto.profiles_by_phone('customers', '1')$$), '42P01', 'profiles only');

-- A portal account: the merchant that prepared it reads it; any merchant finds it by phone and
-- sets its code once, when none is set; no client reads the code or deletes the account.
SELECT test.as_('a');
INSERT INTO customer_accounts (user_id, username, customer_id) VALUES (velto.uid(), '07700000005', '00000000-0000-4000-8000-0000000000a2');
SELECT test.as_('b');
SELECT test.eq((SELECT x FROM velto.portal_accounts_by_username('07700000005') x) - 'id',
               '{"username": "07700000005", "password": ""}'::jsonb, 'b finds the account by phone, no code yet');
SELECT test.eq(test.rows($$UPDATE customer_accounts SET password = 'code-digest', user_id = velto.uid()
                           WHERE username = '07700000005'$$), 1::bigint, 'b sets the missing code');
SELECT test.as_('a');
SELECT test.eq(test.rows($$UPDATE customer_accounts SET password = 'mine', user_id = velto.uid()$$), 0::bigint,
               'a code once set stays');
SELECT test.eq(test.fails('UPDATE customer_accounts SET username = ''x'''), '42501', 'nothing but the code is written');
SELECT test.eq(test.fails('SELECT password FROM customer_accounts'), '42501', 'the code is not readable');
SELECT test.eq(velto.secret_presence('customer_accounts', 'password', (SELECT (x ->> 'id')::uuid
                 FROM velto.portal_accounts_by_username('07700000005') x)), '********', 'only whether a code is set');
SELECT test.as_('b');
SELECT test.eq(test.rows('DELETE FROM customer_accounts'), 0::bigint, 'no client deletes a portal account');

-- Debt books keep their debts: one page number per book, nothing owed is deleted.
INSERT INTO customers (id, user_id, cust_name) VALUES ('00000000-0000-4000-8000-0000000000b1', velto.uid(), 'مدين');
INSERT INTO debt_books (id, user_id, name) VALUES ('00000000-0000-4000-8000-0000000000f1', velto.uid(), 'دفتر');
INSERT INTO debt_pages (id, user_id, book_id, client_id, page_number) VALUES
  ('00000000-0000-4000-8000-0000000000f2', velto.uid(), '00000000-0000-4000-8000-0000000000f1', '00000000-0000-4000-8000-0000000000b1', 1),
  ('00000000-0000-4000-8000-0000000000f3', velto.uid(), '00000000-0000-4000-8000-0000000000f1', '00000000-0000-4000-8000-0000000000b1', 2);
SELECT test.eq(test.fails($$INSERT INTO debt_pages (user_id, book_id, page_number)
  VALUES (velto.uid(), '00000000-0000-4000-8000-0000000000f1', 1)$$), '23505', 'a page number twice in a book');
INSERT INTO debt_entries (user_id, page_id, amount) VALUES (velto.uid(), '00000000-0000-4000-8000-0000000000f2', 500);
INSERT INTO debt_payments (user_id, page_id, amount_paid) VALUES (velto.uid(), '00000000-0000-4000-8000-0000000000f3', 100);
SELECT test.eq(test.fails($$DELETE FROM debt_pages WHERE id = '00000000-0000-4000-8000-0000000000f2'$$), '23514',
               'a page that owes stays');
SELECT test.eq(test.fails('DELETE FROM debt_books'), '23514', 'an overpaid page does not settle another');
INSERT INTO debt_payments (user_id, page_id, amount_paid) VALUES (velto.uid(), '00000000-0000-4000-8000-0000000000f2', 500);
SELECT test.eq(test.rows('DELETE FROM debt_books'), 1::bigint, 'a settled book goes');
SELECT test.eq(test.rows('SELECT id FROM debt_entries'), 0::bigint, 'with its pages and their entries');

-- A delegate's password is kept as its digest only.
SELECT test.eq(test.fails($$INSERT INTO delegates (user_id, username, password) VALUES (velto.uid(), 'x', '123456')$$),
               '23514', 'a typed password');
