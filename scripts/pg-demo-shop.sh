#!/usr/bin/env bash
# A small made-up shop on a PostgreSQL database of this build's schema, for trying the shared
# server by hand: a merchant with one customer and one contract, an active delegate, and a portal
# customer (the contract's customer) whose link to the merchant is approved.
#
#   scripts/pg-demo-shop.sh [psql connection options or a connection string]
#   e.g. scripts/pg-demo-shop.sh "host=/tmp/velto-pg.X/sock port=5432 dbname=velto user=postgres"
#
# Run it as the database's owner or a superuser on a database nobody keeps data in: the accounts
# are signed up the way the application does (a proved phone, then velto.sign_up), the shop's
# rows are written as the store itself. The phones and passwords come from the environment:
#   VELTO_DEMO_MERCHANT_PHONE (07701234567)  VELTO_DEMO_PORTAL_PHONE (07501112222)
#   VELTO_DEMO_PASSWORD (Velto-2025, both accounts)
#   VELTO_DEMO_DELEGATE (collector)          VELTO_DEMO_DELEGATE_PASSWORD (delegate-2025)
set -euo pipefail

merchant_phone="${VELTO_DEMO_MERCHANT_PHONE:-07701234567}"
portal_phone="${VELTO_DEMO_PORTAL_PHONE:-07501112222}"
password="${VELTO_DEMO_PASSWORD:-Velto-2025}"
delegate="${VELTO_DEMO_DELEGATE:-collector}"
delegate_password="${VELTO_DEMO_DELEGATE_PASSWORD:-delegate-2025}"

national() {
  local digits="${1//[^0-9]/}"
  digits="${digits#964}"
  digits="${digits#0}"
  if ! [[ "$digits" =~ ^7[0-9]{9}$ ]]; then
    echo "pg-demo-shop: not an Iraqi mobile number: $1" >&2
    exit 2
  fi
  echo "$digits"
}
merchant_national="$(national "$merchant_phone")"
portal_national="$(national "$portal_phone")"

# Every value reaches the server as a psql variable, quoted by psql itself.
PGOPTIONS="${PGOPTIONS:-} -c client_min_messages=warning" psql -X -q -v ON_ERROR_STOP=1 -1 \
  -v merchant_phone="+964$merchant_national" -v merchant_email="964$merchant_national@velto.app" \
  -v portal_phone="+964$portal_national" -v portal_email="964$portal_national@velto.app" \
  -v portal_typed="0$portal_national" -v password="$password" \
  -v delegate="$delegate" -v delegate_password="$delegate_password" "$@" -f - <<'SQL'
-- A proof of each phone, as the one-time code's verification records it (its digest) and answers it.
SELECT encode(extensions.gen_random_bytes(32), 'hex') AS merchant_proof,
       encode(extensions.gen_random_bytes(32), 'hex') AS portal_proof \gset
INSERT INTO velto_private.otp_codes (phone, salt, code_digest, created_at, expires_at, consumed, verified_at,
                                     proof_digest)
VALUES (:'merchant_phone', '', '', now() - interval '1 hour', now() - interval '1 hour', true, now(),
        velto_private.sha256_hex(:'merchant_proof')),
       (:'portal_phone', '', '', now() - interval '1 hour', now() - interval '1 hour', true, now(),
        velto_private.sha256_hex(:'portal_proof'));

SELECT velto.sign_up(:'merchant_email', :'password', :'merchant_proof') -> 'user' ->> 'id' AS merchant \gset
SELECT velto.sign_up(:'portal_email', :'password', :'portal_proof') -> 'user' ->> 'id' AS portal \gset
-- The sessions of the sign-ups belong to no device.
DELETE FROM velto_private.sessions WHERE user_id IN (:'merchant', :'portal');

INSERT INTO public.users_full_profile (id, email, phone, display_name, password_hash)
VALUES (:'merchant', :'merchant_email', :'merchant_phone', 'متجر التجربة', velto_private.sha256_hex(:'password'));
INSERT INTO public.user_settings (user_id) VALUES (:'merchant');
INSERT INTO public."Customer_full_profile" (id, email, phone, display_name, password_hash)
VALUES (:'portal', :'portal_email', :'portal_phone', 'زبون البوابة', velto_private.sha256_hex(:'password'));

-- A customer's account, as the customer form records it (the home page counts these).
INSERT INTO public.customers (user_id, cust_name, cust_phone, type)
VALUES (:'merchant', 'زبون البوابة', :'portal_typed', 'حساب عميل') RETURNING id AS customer \gset
INSERT INTO public.installments (customer_id, item_type, sale_price, total_with_interest, monthly_payment,
                                 remaining_amount, start_date, due_date, installment_type, user_id)
VALUES (:'customer', 'ثلاجة', 800000, 1000000, 100000, 1000000, current_date - 30, current_date,
        'monthly', :'merchant');
INSERT INTO public.delegates (user_id, username, password, isactive)
VALUES (:'merchant', :'delegate', velto_private.sha256_hex(:'delegate_password'), true);

-- A link to a phone with a portal account starts pending; the customer's approval sets it.
INSERT INTO public.customer_links (customer_table_id, user_id, phone)
VALUES (:'customer', :'merchant', :'portal_typed') RETURNING id AS link \gset
UPDATE public.customer_links SET is_active = true WHERE id = :'link';
SQL

echo "merchant: phone 0$merchant_national, password $password"
echo "delegate: $delegate, password $delegate_password (signed in from the merchant's account sheet)"
echo "portal customer: phone 0$portal_national, password $password"
