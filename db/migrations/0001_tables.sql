-- The roles, the schemas and every table of the data backend with its types, defaults, keys
-- and cascades. A reference from one merchant's row to another row of a merchant is a foreign
-- key over (reference, user_id): a plain key would accept another merchant's row, since key
-- checks do not see row security.

-- Roles belong to the whole cluster: another database's migration may be creating them at the
-- same moment.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'velto_owner') THEN
    BEGIN
      CREATE ROLE velto_owner NOLOGIN;
    EXCEPTION WHEN duplicate_object OR unique_violation THEN
      NULL;
    END;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'velto_client') THEN
    BEGIN
      CREATE ROLE velto_client LOGIN;
    EXCEPTION WHEN duplicate_object OR unique_violation THEN
      NULL;
    END;
  END IF;
END
$$;

-- pgcrypto in a schema of its own, which clients cannot reach.
CREATE SCHEMA IF NOT EXISTS extensions;
CREATE EXTENSION IF NOT EXISTS pgcrypto SCHEMA extensions;
GRANT USAGE ON SCHEMA extensions TO velto_owner;

CREATE SCHEMA IF NOT EXISTS velto_private;
ALTER SCHEMA velto_private OWNER TO velto_owner;
CREATE SCHEMA IF NOT EXISTS velto AUTHORIZATION velto_owner;
GRANT USAGE, CREATE ON SCHEMA public TO velto_owner;
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
GRANT USAGE ON SCHEMA public, velto TO velto_client;

SET ROLE velto_owner;

-- Functions are executable by everyone unless revoked: only what is granted below is callable.
ALTER DEFAULT PRIVILEGES FOR ROLE velto_owner REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;

-- --- configuration and accounts ---
CREATE TABLE public.app_config (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  app_name text,
  env text,
  supabase_url text,
  supabase_anon_key text,
  min_app_version text,
  force_update boolean,
  created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE public.app_updates (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  platform text,
  latest_version text,
  changelog text,
  play_store_url text,
  download_url text,
  app_store_url text,
  created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE public.users_full_profile (
  id uuid PRIMARY KEY,
  email text,
  phone text,
  display_name text,
  password_hash text,
  gender text,
  city text,
  district text,
  profile_image_base64 text,
  created_at timestamptz NOT NULL DEFAULT now(),
  onesignal_player_id text
);

CREATE TABLE public."Customer_full_profile" (LIKE public.users_full_profile INCLUDING DEFAULTS);
ALTER TABLE public."Customer_full_profile" ADD PRIMARY KEY (id);

CREATE TABLE public.user_settings (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  no_duplicate_installments boolean DEFAULT false,
  no_past_due_date boolean DEFAULT false,
  no_zero_amount boolean DEFAULT false,
  send_due_notifications boolean DEFAULT false,
  hide_today_received boolean DEFAULT false,
  hide_installments_count boolean DEFAULT false,
  hide_total_debts boolean DEFAULT false,
  limit_one_payment_per_day boolean DEFAULT false,
  keep_due_days_enabled boolean DEFAULT false,
  keep_due_days_value integer DEFAULT 0,
  CONSTRAINT user_settings_user_id_key UNIQUE (user_id)
);

CREATE TABLE public."User_feedback" (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid,
  type text,
  content text,
  created_at timestamptz NOT NULL DEFAULT now(),
  isgood boolean
);
CREATE INDEX "User_feedback_user_id_created_at_idx" ON public."User_feedback" (user_id, created_at);

CREATE TABLE public.installment_view_preferences (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid,
  view_type text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamp,
  CONSTRAINT installment_view_preferences_user_id_key UNIQUE (user_id)
);

-- A delegate's password is kept as its digest only: the lowercase hexadecimal SHA-256 the
-- sign-in compares, never the typed text.
CREATE TABLE public.delegates (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid,
  username text,
  password text,
  isactive boolean DEFAULT true,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT delegates_user_id_username_key UNIQUE (user_id, username),
  CONSTRAINT delegates_id_user_id_key UNIQUE (id, user_id),
  CONSTRAINT delegates_password_digest CHECK (password IS NULL OR password ~ '^[0-9a-f]{64}$')
);

-- --- customers and groups ---
CREATE TABLE public.customers (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid,
  cust_name text,
  cust_phone text,
  cust_age text,
  cust_address text,
  cust_card_number text,
  cust_note text,
  spon_name text,
  spon_phone text,
  spon_address text,
  spon_kinship text,
  spon_card_number text,
  bigner_balance numeric,
  type text,
  created_at timestamptz NOT NULL DEFAULT now(),
  image1 text,
  image2 text,
  image3 text,
  image4 text,
  image5 text,
  image6 text,
  image7 text,
  image8 text,
  image9 text,
  CONSTRAINT customers_id_user_id_key UNIQUE (id, user_id)
);
CREATE INDEX customers_user_id_created_at_idx ON public.customers (user_id, created_at);

CREATE TABLE public.groups (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid,
  group_name text,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT groups_id_user_id_key UNIQUE (id, user_id)
);
CREATE INDEX groups_user_id_created_at_idx ON public.groups (user_id, created_at);

-- --- installments and payments ---
-- Deleting a customer who still has contracts is refused; a group in use by contracts too.
CREATE TABLE public.installments (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  customer_id uuid,
  sponsor_name text,
  group_id uuid,
  item_type text,
  notes text,
  image_base64 text,
  sale_price numeric,
  interest_rate numeric,
  total_with_interest numeric,
  monthly_payment numeric,
  remaining_amount numeric,
  start_date date,
  due_date date,
  installment_type text,
  user_id uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT installments_id_user_id_key UNIQUE (id, user_id),
  CONSTRAINT installments_customer_id_fkey FOREIGN KEY (customer_id, user_id)
    REFERENCES public.customers (id, user_id) ON DELETE RESTRICT,
  CONSTRAINT fk_installments_group FOREIGN KEY (group_id, user_id)
    REFERENCES public.groups (id, user_id) ON DELETE RESTRICT
);
CREATE INDEX installments_user_id_created_at_idx ON public.installments (user_id, created_at);
CREATE INDEX installments_customer_id_idx ON public.installments (customer_id);
CREATE INDEX installments_group_id_idx ON public.installments (group_id);

-- A payment names its contract's group for embedding only: the group may go while payments
-- name it (no key; a trigger keeps the reference within the merchant). Only a delegate's
-- collections name a delegate, so that index holds only the rows that set it.
CREATE TABLE public.payments (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  installment_id uuid,
  customer_id uuid,
  group_id uuid,
  delegate_id uuid,
  amount_paid numeric,
  payment_date date,
  notes text,
  user_id uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT payments_installment_id_fkey FOREIGN KEY (installment_id, user_id)
    REFERENCES public.installments (id, user_id),
  CONSTRAINT payments_customer_id_fkey FOREIGN KEY (customer_id, user_id)
    REFERENCES public.customers (id, user_id),
  CONSTRAINT payments_delegate_id_fkey FOREIGN KEY (delegate_id, user_id)
    REFERENCES public.delegates (id, user_id)
);
CREATE INDEX payments_user_id_created_at_idx ON public.payments (user_id, created_at);
CREATE INDEX payments_installment_id_idx ON public.payments (installment_id);
CREATE INDEX payments_customer_id_idx ON public.payments (customer_id);
CREATE INDEX payments_group_id_idx ON public.payments (group_id) WHERE group_id IS NOT NULL;
CREATE INDEX payments_delegate_id_idx ON public.payments (delegate_id) WHERE delegate_id IS NOT NULL;

-- The archives keep copies, so they refer to nothing. Each row is the copy of one of its
-- merchant's rows: an id is archived once per merchant, and another account's rows never take
-- a merchant's ids.
CREATE TABLE public.payments_delete (
  id uuid NOT NULL,
  customer_name text,
  item_type text,
  payment_date date,
  amount_paid numeric,
  notes text,
  created_at timestamptz,
  delegate_id uuid,
  user_id uuid NOT NULL,
  group_name text,
  date_delete timestamp,
  type text,
  CONSTRAINT payments_delete_user_id_id_key PRIMARY KEY (user_id, id)
);

CREATE TABLE public.installments_delete (
  id uuid NOT NULL,
  customer_name text,
  sponsor_name text,
  group_name text,
  item_type text,
  notes text,
  sale_price numeric,
  interest_rate numeric,
  total_with_interest numeric,
  monthly_payment numeric,
  remaining_amount numeric,
  start_date date,
  due_date date,
  user_id uuid NOT NULL,
  created_at timestamptz,
  image_base64 text,
  date_delete timestamp,
  CONSTRAINT installments_delete_user_id_id_key PRIMARY KEY (user_id, id)
);

-- The log outlives the contract it describes.
CREATE TABLE public.installments_edit_log (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  installment_id uuid,
  user_id uuid,
  before_data jsonb,
  after_data jsonb,
  edited_at timestamp
);
CREATE INDEX installments_edit_log_user_id_idx ON public.installments_edit_log (user_id);

-- --- portal links ---
CREATE TABLE public.customer_links (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  customer_table_id uuid,
  user_id uuid,
  phone text,
  is_active boolean DEFAULT false,
  customer_profile_id uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT customer_links_user_id_phone_key UNIQUE (user_id, phone),
  CONSTRAINT customer_links_customer_table_id_key UNIQUE (customer_table_id),
  CONSTRAINT customer_links_customer_table_id_fkey FOREIGN KEY (customer_table_id, user_id)
    REFERENCES public.customers (id, user_id) ON DELETE CASCADE,
  CONSTRAINT customer_links_user_id_fkey FOREIGN KEY (user_id)
    REFERENCES public.users_full_profile (id) ON DELETE CASCADE,
  CONSTRAINT customer_links_customer_profile_id_fkey FOREIGN KEY (customer_profile_id)
    REFERENCES public."Customer_full_profile" (id) ON DELETE SET NULL
);
CREATE INDEX customer_links_customer_profile_id_idx ON public.customer_links (customer_profile_id);

CREATE TABLE public.customer_accounts (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  username text,
  password text,
  user_id uuid,
  customer_id uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT customer_accounts_username_key UNIQUE (username)
);
CREATE INDEX customer_accounts_user_id_created_at_idx ON public.customer_accounts (user_id, created_at);

CREATE TABLE public.customer_sessions (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  phone text,
  created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE public.customer_feedback (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  customer_id uuid,
  type text,
  content text,
  created_at timestamptz NOT NULL DEFAULT now(),
  isgood boolean
);

-- Two audiences, two tables: the merchants' home page reads news, the portal newsCustomer.
CREATE TABLE public.news (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  title text,
  content text,
  is_public boolean DEFAULT false,
  target_user_id uuid,
  created_at timestamptz NOT NULL DEFAULT now(),
  image_url text,
  link_url text
);
CREATE TABLE public."newsCustomer" (LIKE public.news INCLUDING DEFAULTS);
ALTER TABLE public."newsCustomer" ADD PRIMARY KEY (id);

-- --- settings ---
CREATE TABLE public.print_settings (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid,
  store_name text,
  phone1 text,
  phone2 text,
  notes text,
  report_image_url text,
  report_image_url_desktop text,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT print_settings_user_id_key UNIQUE (user_id)
);

CREATE TABLE public.user_print_prefs (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid,
  platform text,
  method text,
  paper text,
  device_name text,
  device_addr text,
  ip text,
  port integer,
  extra jsonb,
  updated_at timestamp,
  CONSTRAINT user_print_prefs_user_id_platform_key UNIQUE (user_id, platform)
);

-- Written by the client as its local time and read back as written.
CREATE TABLE public."WhatsappMesseges" (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid,
  messege text,
  created_at timestamp DEFAULT localtimestamp,
  CONSTRAINT "WhatsappMesseges_user_id_key" UNIQUE (user_id)
);
CREATE TABLE public."WhatsappMesseges_tasded" (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid,
  messege text,
  created_at timestamp DEFAULT localtimestamp,
  CONSTRAINT "WhatsappMesseges_tasded_user_id_key" UNIQUE (user_id)
);

-- --- debt books: a book takes its pages with it, a page its entries and payments ---
CREATE TABLE public.debt_books (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid,
  name text,
  color text,
  note text,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT debt_books_id_user_id_key UNIQUE (id, user_id)
);
CREATE INDEX debt_books_user_id_created_at_idx ON public.debt_books (user_id, created_at);

-- A page number names one page of its book.
CREATE TABLE public.debt_pages (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid,
  book_id uuid,
  client_id uuid,
  page_number integer,
  page_name text,
  credit_limit numeric,
  due_date date,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT debt_pages_id_user_id_key UNIQUE (id, user_id),
  CONSTRAINT debt_pages_book_id_page_number_key UNIQUE (book_id, page_number),
  CONSTRAINT debt_pages_book_id_fkey FOREIGN KEY (book_id, user_id)
    REFERENCES public.debt_books (id, user_id) ON DELETE CASCADE,
  CONSTRAINT debt_pages_client_id_fkey FOREIGN KEY (client_id, user_id)
    REFERENCES public.customers (id, user_id)
);
CREATE INDEX debt_pages_user_id_created_at_idx ON public.debt_pages (user_id, created_at);
CREATE INDEX debt_pages_client_id_idx ON public.debt_pages (client_id);

CREATE TABLE public.debt_entries (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid,
  page_id uuid,
  client_id uuid,
  item_name text,
  amount numeric,
  -- local time as written, no zone
  entry_date timestamp,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT debt_entries_page_id_fkey FOREIGN KEY (page_id, user_id)
    REFERENCES public.debt_pages (id, user_id) ON DELETE CASCADE,
  CONSTRAINT debt_entries_client_id_fkey FOREIGN KEY (client_id, user_id)
    REFERENCES public.customers (id, user_id)
);
CREATE INDEX debt_entries_user_id_created_at_idx ON public.debt_entries (user_id, created_at);
CREATE INDEX debt_entries_page_id_idx ON public.debt_entries (page_id);
CREATE INDEX debt_entries_client_id_idx ON public.debt_entries (client_id);

CREATE TABLE public.debt_payments (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid,
  page_id uuid,
  client_id uuid,
  amount_paid numeric,
  payment_method text,
  payment_note text,
  payment_date date,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT debt_payments_page_id_fkey FOREIGN KEY (page_id, user_id)
    REFERENCES public.debt_pages (id, user_id) ON DELETE CASCADE,
  CONSTRAINT debt_payments_client_id_fkey FOREIGN KEY (client_id, user_id)
    REFERENCES public.customers (id, user_id)
);
CREATE INDEX debt_payments_user_id_created_at_idx ON public.debt_payments (user_id, created_at);
CREATE INDEX debt_payments_page_id_idx ON public.debt_payments (page_id);
CREATE INDEX debt_payments_client_id_idx ON public.debt_payments (client_id);

-- --- the store's own tables: no client reaches this schema ---
CREATE TABLE velto_private.settings (
  key text PRIMARY KEY,
  value text NOT NULL
);
INSERT INTO velto_private.settings (key, value) VALUES
  -- The realtime channels' names are an HMAC under this secret.
  ('realtime_secret', encode(extensions.gen_random_bytes(32), 'hex')),
  ('bcrypt_cost', '10');

RESET ROLE;
