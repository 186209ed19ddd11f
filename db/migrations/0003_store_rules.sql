-- The rules that hold whoever writes, as the embedded store's triggers hold them: the reference
-- that no key can keep within one merchant, one account per phone, a portal profile's phone from
-- its account, the portal links' derived account and consent, the debt books' debts. Each error
-- names the code and the constraint the embedded store names.

SET ROLE velto_owner;

CREATE FUNCTION velto_private.refuse(p_code text, p_message text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = p_code, MESSAGE = p_message;
END
$$;

-- A payment names its contract's group for embedding only (no key: the group may go), yet never
-- another merchant's group.
CREATE FUNCTION velto_private.payments_group_same_owner() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF NEW.group_id IS NOT NULL AND EXISTS (
       SELECT 1 FROM public.groups g WHERE g.id = NEW.group_id AND g.user_id IS DISTINCT FROM NEW.user_id) THEN
    PERFORM velto_private.refuse('23503',
      'insert or update on table "payments" violates foreign key constraint "payments_group_id_fkey"');
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER payments_group_id_fkey_same_owner BEFORE INSERT OR UPDATE OF group_id, user_id
  ON public.payments FOR EACH ROW EXECUTE FUNCTION velto_private.payments_group_same_owner();

-- A portal account names the customer row of the merchant that creates it; written on insert
-- only (a merchant that later sets the code does not move it).
CREATE FUNCTION velto_private.customer_accounts_customer_same_owner() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF NEW.customer_id IS NOT NULL AND EXISTS (
       SELECT 1 FROM public.customers c WHERE c.id = NEW.customer_id AND c.user_id IS DISTINCT FROM NEW.user_id) THEN
    PERFORM velto_private.refuse('23503',
      'insert or update on table "customer_accounts" violates foreign key constraint "customer_accounts_customer_id_fkey"');
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER customer_accounts_customer_same_owner_ins BEFORE INSERT ON public.customer_accounts
  FOR EACH ROW EXECUTE FUNCTION velto_private.customer_accounts_customer_same_owner();

-- One phone, one account, merchant or portal customer (an account may hold both profiles with
-- its phone): a sign-in by phone resolves to one e-mail. The lock on the phone makes two
-- sign-ups with one phone wait for each other, and the check after it sees the first one's row.
CREATE FUNCTION velto_private.profiles_phone_unique() RETURNS trigger
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF NEW.phone IS NULL THEN
    RETURN NEW;
  END IF;
  PERFORM pg_advisory_xact_lock(hashtext('velto.profile_phone:' || NEW.phone));
  IF EXISTS (SELECT 1 FROM public.users_full_profile p WHERE p.phone = NEW.phone AND p.id IS DISTINCT FROM NEW.id)
     OR EXISTS (SELECT 1 FROM public."Customer_full_profile" p
                 WHERE p.phone = NEW.phone AND p.id IS DISTINCT FROM NEW.id) THEN
    PERFORM velto_private.refuse('23505', 'duplicate key value violates unique constraint "profiles_phone_key"');
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER users_full_profile_phone_unique BEFORE INSERT OR UPDATE OF id, phone ON public.users_full_profile
  FOR EACH ROW EXECUTE FUNCTION velto_private.profiles_phone_unique();
CREATE TRIGGER "Customer_full_profile_phone_unique" BEFORE INSERT OR UPDATE OF id, phone
  ON public."Customer_full_profile" FOR EACH ROW EXECUTE FUNCTION velto_private.profiles_phone_unique();

-- A portal profile's phone is its account's, never a text the client chose: links find their
-- portal customer by it, and so hand over the contracts they open.
CREATE FUNCTION velto_private.portal_profile_phone_of_account() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF NEW.phone IS NOT NULL AND EXISTS (
       SELECT 1 FROM velto_private.users u WHERE u.id = NEW.id AND u.phone IS DISTINCT FROM NEW.phone) THEN
    PERFORM velto_private.refuse('42501', 'the phone of a portal profile is the phone its account was created with');
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER "Customer_full_profile_phone_of_account" BEFORE INSERT OR UPDATE OF id, phone
  ON public."Customer_full_profile" FOR EACH ROW EXECUTE FUNCTION velto_private.portal_profile_phone_of_account();

-- A link finds its portal account by the phone's stored form (the link keeps the phone as the
-- merchant typed it). Consent is the portal customer's: a link starts pending, whatever the
-- client sends, when the phone's customer has signed up to the portal, or when the phone's
-- portal account has a code that someone else set. The merchant that has just set the code of a
-- phone nobody signed up with hands the code over itself, so its link may start active.
CREATE FUNCTION velto_private.customer_links_before_insert() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_phone text := velto_private.stored_phone(NEW.phone);
BEGIN
  IF NEW.customer_profile_id IS NULL AND v_phone IS NOT NULL THEN
    SELECT p.id INTO NEW.customer_profile_id FROM public."Customer_full_profile" p
     WHERE p.phone = v_phone ORDER BY p.created_at, p.id LIMIT 1;
  END IF;
  IF NEW.is_active AND (
       EXISTS (SELECT 1 FROM public."Customer_full_profile" p WHERE p.phone = v_phone)
       OR EXISTS (SELECT 1 FROM public.customer_accounts a
                   WHERE (a.username = NEW.phone OR velto_private.stored_phone(a.username) = v_phone)
                     AND btrim(coalesce(a.password, '')) <> ''
                     AND a.user_id IS DISTINCT FROM NEW.user_id)) THEN
    NEW.is_active := false;
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER customer_links_before_insert BEFORE INSERT ON public.customer_links
  FOR EACH ROW EXECUTE FUNCTION velto_private.customer_links_before_insert();

-- Links whose customer signs up to the portal later find their portal account here.
CREATE FUNCTION velto_private.customer_profile_claims_links() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF NEW.phone IS NOT NULL THEN
    UPDATE public.customer_links SET customer_profile_id = NEW.id
     WHERE customer_profile_id IS NULL AND velto_private.stored_phone(phone) = NEW.phone;
  END IF;
  RETURN NULL;
END
$$;
CREATE TRIGGER customer_profile_claims_links AFTER INSERT ON public."Customer_full_profile"
  FOR EACH ROW EXECUTE FUNCTION velto_private.customer_profile_claims_links();

-- What a debt page still owes: its items less its payments.
CREATE FUNCTION velto_private.debt_page_owes(p_page uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT (SELECT coalesce(sum(e.amount), 0) FROM public.debt_entries e WHERE e.page_id = p_page)
       - (SELECT coalesce(sum(p.amount_paid), 0) FROM public.debt_payments p WHERE p.page_id = p_page) > 0
$$;

-- A book or a page goes only once nothing is owed on it: a page that owes is never wiped with its
-- book, however the book's other pages stand (one overpaid does not settle another). The page's
-- rule also holds on the pages a book's deletion takes with it.
CREATE FUNCTION velto_private.debt_books_keep_owed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF EXISTS (SELECT 1 FROM public.debt_pages dp WHERE dp.book_id = OLD.id AND velto_private.debt_page_owes(dp.id)) THEN
    PERFORM velto_private.refuse('23514', 'a page of the book still owes money (debt_books_nothing_owed)');
  END IF;
  RETURN OLD;
END
$$;
CREATE TRIGGER debt_books_keep_owed_del BEFORE DELETE ON public.debt_books
  FOR EACH ROW EXECUTE FUNCTION velto_private.debt_books_keep_owed();

CREATE FUNCTION velto_private.debt_pages_keep_owed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF velto_private.debt_page_owes(OLD.id) THEN
    PERFORM velto_private.refuse('23514', 'the page still owes money (debt_pages_nothing_owed)');
  END IF;
  RETURN OLD;
END
$$;
CREATE TRIGGER debt_pages_keep_owed_del BEFORE DELETE ON public.debt_pages
  FOR EACH ROW EXECUTE FUNCTION velto_private.debt_pages_keep_owed();

RESET ROLE;
