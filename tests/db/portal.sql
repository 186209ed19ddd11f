-- What a portal customer sees and may write, the consent that is its own, the one account per
-- phone, what a merchant learns of portal accounts and sessions, and the rules the store keeps
-- whoever writes (portal codes, debt books, digests).

SELECT test.account('a', 'merchant', '+9647700000001'), test.account('b', 'merchant', '+9647700000002'),
       test.account('p', 'portal', '+9647700000003');
UPDATE users_full_profile SET city = 'بغداد', district = 'الكرادة';
INSERT INTO customers (id, user_id, cust_name) VALUES
  ('00000000-0000-4000-8000-0000000000a1', test.id('a'), 'مربوط'),
  ('00000000-0000-4000-8000-0000000000a2', test.id('a'), 'غير مربوط'),
  ('00000000-0000-4000-8000-0000000000a3', test.id('a'), 'ربط معلق'),
  ('00000000-0000-4000-8000-0000000000a4', test.id('a'), 'حسابه من التاجر'),
  ('00000000-0000-4000-8000-0000000000a5', test.id('a'), 'حسابه عند تاجر آخر');
INSERT INTO installments (user_id, customer_id, item_type, sale_price, total_with_interest, monthly_payment,
                          remaining_amount, due_date, notes)
SELECT test.id('a'), id, 'تلفاز', 80, 100, 10, 100, '2025-08-01', 'يتأخر' FROM customers;
INSERT INTO customers (id, user_id, cust_name) VALUES ('00000000-0000-4000-8000-0000000000bb', test.id('b'), 'عند b');
INSERT INTO installments (user_id, customer_id, total_with_interest)
VALUES (test.id('b'), '00000000-0000-4000-8000-0000000000bb', 200);
INSERT INTO payments (user_id, installment_id, customer_id, amount_paid, payment_date, notes)
SELECT user_id, id, customer_id, 10, '2025-08-01', 'نقدا' FROM installments
 WHERE customer_id = '00000000-0000-4000-8000-0000000000a1';
INSERT INTO customer_links (user_id, customer_table_id, phone, is_active, customer_profile_id) VALUES
  (test.id('a'), '00000000-0000-4000-8000-0000000000a1', '07700000003', false, test.id('p')),
  (test.id('a'), '00000000-0000-4000-8000-0000000000a3', '+9647700000003x', false, test.id('p')),
  (test.id('b'), '00000000-0000-4000-8000-0000000000bb', '07700000003', false, test.id('p'));
UPDATE customer_links SET is_active = true WHERE customer_table_id = '00000000-0000-4000-8000-0000000000a1';

-- The portal's role: no sign-in of its own, taken by the server, whose requests hold none of its
-- rights meanwhile.
SELECT test.eq((SELECT ARRAY[rolcanlogin, rolsuper, rolbypassrls, rolcreaterole, rolcreatedb, rolreplication]
                  FROM pg_roles WHERE rolname = 'velto_portal'), ARRAY[false, false, false, false, false, false],
               'velto_portal signs in, or holds more than its grants');
SELECT test.eq((SELECT array_agg(m.member::regrole::text) FROM pg_auth_members m WHERE m.roleid = 'velto_portal'::regrole),
               ARRAY['velto_server'], 'who may take the portal''s role');
SELECT test.eq((SELECT rolinherit FROM pg_roles WHERE rolname = 'velto_server'), false,
               'velto_server holds the portal''s rights without taking its role');

SET ROLE velto_server;
SELECT test.as_('p');
SELECT test.eq(current_user::text, 'velto_portal', 'a portal customer''s requests run as velto_portal');
SELECT test.eq(test.rows('SELECT id FROM installments'), 1::bigint, 'p sees the contracts of its active link only');
SELECT test.eq(test.rows('SELECT id FROM customer_links'), 3::bigint, 'p sees its links, pending too');
SELECT test.eq(test.rows('SELECT id FROM customers'), 0::bigint, 'p sees no customer rows');
-- Of a contract and a payment, the columns the portal's screens read; every other reads as NULL.
SELECT test.eq((SELECT array_agg(k ORDER BY k) FROM installments i, jsonb_object_keys(jsonb_strip_nulls(to_jsonb(i))) k),
               ARRAY['created_at', 'customer_id', 'due_date', 'id', 'item_type', 'monthly_payment', 'remaining_amount'],
               'what p reads of a contract');
SELECT test.eq((SELECT array_agg(k ORDER BY k) FROM payments x, jsonb_object_keys(jsonb_strip_nulls(to_jsonb(x))) k),
               ARRAY['amount_paid', 'created_at', 'customer_id', 'id', 'installment_id', 'payment_date'],
               'what p reads of a payment');
SELECT test.eq(test.rows('SELECT id FROM installments WHERE sale_price = 80'), 0::bigint, 'a hidden column filters nothing in');
-- Of its merchants' profiles: the name, and the phone once p approved the link.
SELECT test.eq((SELECT array_agg(jsonb_strip_nulls(to_jsonb(u)) - 'id' ORDER BY display_name) FROM users_full_profile u),
               ARRAY['{"display_name": "تاجر a", "phone": "+9647700000001"}'::jsonb, '{"display_name": "تاجر b"}'],
               'p reads its merchants'' names, and the phone of an approved link');
SELECT test.eq(test.rows($$SELECT id FROM users_full_profile WHERE phone = '+9647700000002'$$), 0::bigint,
               'a pending link''s phone is not found by a filter');
SELECT test.eq(test.fails('SELECT sale_price FROM public.installments'), '42501', 'a hidden column of the table itself');
SELECT test.eq(test.fails('SELECT notes FROM public.payments'), '42501', 'a payment''s notes in the table itself');
SELECT test.eq(test.fails('SELECT phone FROM public.users_full_profile'), '42501', 'a merchant''s phone in the table itself');
SELECT test.eq(test.fails('CREATE TEMP TABLE t (x integer)'), '42501', 'the portal''s role makes no temporary object');
SELECT test.eq(test.rows('UPDATE installments SET remaining_amount = 0'), 0::bigint, 'p changes no contract');
SELECT test.eq(test.fails($$INSERT INTO installments (user_id, customer_id) VALUES (velto.uid(), '00000000-0000-4000-8000-0000000000a1')$$),
               '42501', 'p adds no contract');
SELECT test.eq(test.rows('DELETE FROM payments'), 0::bigint, 'p deletes no payment');
SELECT test.eq(test.rows($$UPDATE users_full_profile SET display_name = 'x'$$), 0::bigint, 'p changes no merchant''s profile');
SELECT test.eq(test.rows('UPDATE customer_links SET is_active = true, phone = ''x'''), 0::bigint,
               'p writes nothing of a link but its switch');
SELECT test.eq(test.rows($$UPDATE customer_links SET is_active = true
                           WHERE customer_table_id = '00000000-0000-4000-8000-0000000000a3'$$), 1::bigint, 'p consents');
SELECT test.eq(test.rows('SELECT id FROM installments'), 2::bigint, 'the consented link opens its contracts');
SELECT test.eq((SELECT count(*) FROM users_full_profile WHERE phone IS NOT NULL), 1::bigint,
               'the phone of a merchant whose every link waits stays hidden');
SELECT test.eq(test.fails($$INSERT INTO customer_feedback (customer_id, content) VALUES ((SELECT id FROM test.accounts WHERE name = 'a'), 'x')$$),
               '42501', 'feedback in another''s name');
SELECT test.eq(test.fails($$INSERT INTO customer_feedback (customer_id, content) VALUES (velto.uid(), 'شكرا')$$), '',
               'p''s own feedback');
SELECT test.eq(test.fails($$UPDATE "Customer_full_profile" SET phone = '+9647700000009'$$), '42501',
               'a portal profile keeps its account''s phone');
-- A portal customer's request that ran as the server's own role would see nothing of a merchant's.
RESET ROLE;
SET ROLE velto_server;
SELECT set_config('velto.token', (SELECT token FROM test.accounts WHERE name = 'p'), false);
SELECT test.eq(test.rows('SELECT id FROM installments') + test.rows('SELECT id FROM payments')
               + test.rows('SELECT id FROM customer_links') + test.rows('SELECT id FROM users_full_profile'), 0::bigint,
               'a portal customer outside the portal''s role');

-- The merchant writes its links but never the switch.
SELECT test.as_('a');
SELECT test.eq(test.rows('UPDATE customer_links SET is_active = false'), 0::bigint, 'a turns no link off');
SELECT test.eq(test.rows('UPDATE customer_links SET phone = btrim(phone)'), 2::bigint, 'a writes its links'' phones');
SELECT test.eq(test.fails($$INSERT INTO customer_links (user_id, customer_table_id, phone, customer_profile_id)
  VALUES (velto.uid(), '00000000-0000-4000-8000-0000000000a2', '07700000005', velto.uid())$$), '42501',
  'the portal account of a link is the store''s to find');
-- The consent rule asks PostgreSQL itself whether the store writes: a temporary table named like
-- the catalog's roles, which says the writer is a superuser, makes no merchant's write the store's.
RESET ROLE;
CREATE TEMP TABLE pg_roles (rolname name, rolsuper boolean);
INSERT INTO pg_temp.pg_roles VALUES ('velto_server', true), ('velto_portal', true);
GRANT SELECT ON pg_temp.pg_roles TO velto_server, velto_portal;
SET ROLE velto_server;
SELECT test.as_('a');
SELECT test.eq(test.rows('UPDATE customer_links SET is_active = NOT is_active'), 0::bigint,
               'a temporary pg_roles does not switch a link for its merchant');
RESET ROLE;
DROP TABLE pg_temp.pg_roles;
-- A link starts pending, whatever the client sends: when the phone's customer has signed up (found
-- by the phone in any of its forms), and when nobody has, unless the merchant made the phone's
-- portal account with its code itself. Another merchant's account for the phone is not the
-- merchant's to learn of but by the refused insert.
DELETE FROM customer_links WHERE customer_table_id = '00000000-0000-4000-8000-0000000000a3';
SET ROLE velto_server;
SELECT test.as_('b');
INSERT INTO customer_accounts (user_id, username, password) VALUES (velto.uid(), '07700000007', 'code-of-b');
SELECT test.as_('a');
INSERT INTO customer_accounts (user_id, username, customer_id, password)
VALUES (velto.uid(), '07700000006', '00000000-0000-4000-8000-0000000000a4', 'code-digest');
SELECT test.eq(test.fails($$INSERT INTO customer_accounts (user_id, username, password) VALUES (velto.uid(), '07700000007', 'mine')$$),
               '23505', 'the phone''s account is another merchant''s');
INSERT INTO customer_links (user_id, customer_table_id, phone, is_active)
VALUES (velto.uid(), '00000000-0000-4000-8000-0000000000a3', '0770 000 0003', true),
       (velto.uid(), '00000000-0000-4000-8000-0000000000a2', '07700000008', true),
       (velto.uid(), '00000000-0000-4000-8000-0000000000a4', '07700000006', true),
       (velto.uid(), '00000000-0000-4000-8000-0000000000a5', '07700000007', true);
SELECT test.eq((SELECT is_active::text || ' ' || (customer_profile_id = (SELECT id FROM test.accounts WHERE name = 'p'))::text
                  FROM customer_links WHERE customer_table_id = '00000000-0000-4000-8000-0000000000a3'),
               'false true', 'a signed-up customer''s link starts pending and names it');
SELECT test.eq((SELECT array_agg(customer_table_id::text || ' ' || is_active::text ORDER BY customer_table_id)
                  FROM customer_links WHERE customer_profile_id IS NULL),
               ARRAY['00000000-0000-4000-8000-0000000000a2 false', '00000000-0000-4000-8000-0000000000a4 true',
                     '00000000-0000-4000-8000-0000000000a5 false'],
               'links for phones nobody signed up with: approved only where a set the code');
-- A customer who signs up later is bound to the links of its phone, each pending.
RESET ROLE;
SELECT test.account('q', 'portal', '+9647700000006');
SELECT test.eq((SELECT is_active::text || ' ' || (customer_profile_id = test.id('q'))::text
                  FROM customer_links WHERE customer_table_id = '00000000-0000-4000-8000-0000000000a4'),
               'false true', 'a customer who signs up later approves the link itself');
SET ROLE velto_server;
SELECT test.as_('q');
SELECT test.eq(test.rows('SELECT id FROM installments'), 0::bigint, 'a link bound pending opens nothing');
SELECT test.eq(test.rows('UPDATE customer_links SET is_active = true'), 1::bigint, 'q approves it');
SELECT test.eq(test.rows('SELECT id FROM installments'), 1::bigint, 'and sees its contract');

-- A phone's portal sessions: to the merchants whose approved link names it.
RESET ROLE;
INSERT INTO customer_sessions (phone) VALUES ('07700000003');
SET ROLE velto_server;
SELECT test.as_('a');
SELECT test.eq(test.rows('SELECT id FROM customer_sessions'), 1::bigint, 'a reads the sessions of its approved link''s phone');
SELECT test.as_('b');
SELECT test.eq(test.rows('SELECT id FROM customer_sessions'), 0::bigint, 'b reads none while its link waits');
SELECT test.as_('p');
SELECT test.eq(test.rows($$UPDATE customer_links SET is_active = true
                           WHERE customer_table_id = '00000000-0000-4000-8000-0000000000bb'$$), 1::bigint, 'p approves b''s link');
SELECT test.as_('b');
SELECT test.eq(test.rows('SELECT id FROM customer_sessions'), 1::bigint, 'then b reads them');

-- One account per phone, merchant or portal customer: a profile takes its account's phone only.
RESET ROLE;
SELECT test.account('c', 'none', '+9647700000004');
SET ROLE velto_server;
SELECT test.as_('c');
SELECT test.eq(test.fails($$INSERT INTO users_full_profile (id, phone) VALUES (velto.uid(), '+9647700000001')$$), '42501',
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

-- A portal account: the merchant that prepared it reads it and sets its code once, when none is
-- set; another merchant learns nothing of it, not even whether its code is set; no client reads
-- the code or deletes the account.
SELECT test.as_('a');
INSERT INTO customer_accounts (user_id, username, customer_id) VALUES (velto.uid(), '07700000005', '00000000-0000-4000-8000-0000000000a2');
RESET ROLE;
SELECT id AS account_of_a FROM customer_accounts WHERE username = '07700000005' \gset
SET ROLE velto_server;
SELECT test.as_('b');
SELECT test.eq(test.rows('SELECT id FROM customer_accounts'), 1::bigint, 'b reads its own account only');
SELECT test.eq(test.rows($$UPDATE customer_accounts SET password = 'code-digest', user_id = velto.uid()
                           WHERE username = '07700000005'$$), 0::bigint, 'b does not set the code of a''s account');
SELECT test.eq(velto.secret_presence('customer_accounts', 'password', :'account_of_a'), NULL,
               'b learns not whether a''s code is set');
SELECT test.eq(test.fails($$SELECT velto.portal_accounts_by_username('07700000005')$$), '42883',
               'no lookup of portal accounts by their phone');
SELECT test.as_('a');
SELECT test.eq(velto.secret_presence('customer_accounts', 'password', :'account_of_a'), '', 'a: no code yet');
SELECT test.eq(test.rows($$UPDATE customer_accounts SET password = 'code-digest', user_id = velto.uid()
                           WHERE username = '07700000005'$$), 1::bigint, 'a sets the missing code');
SELECT test.eq(test.rows($$UPDATE customer_accounts SET password = 'mine', user_id = velto.uid()$$), 0::bigint,
               'a code once set stays');
SELECT test.eq(test.fails('UPDATE customer_accounts SET username = ''x'''), '42501', 'nothing but the code is written');
SELECT test.eq(test.fails('SELECT password FROM customer_accounts'), '42501', 'the code is not readable');
SELECT test.eq(velto.secret_presence('customer_accounts', 'password', :'account_of_a'), '********',
               'only whether a code is set');
SELECT test.eq(test.rows('DELETE FROM customer_accounts'), 0::bigint, 'no client deletes a portal account');
SELECT test.as_('b');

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
