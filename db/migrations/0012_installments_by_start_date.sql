-- Today's contracts are a merchant's contracts begun on one day: without this index that list walks
-- every contract of the merchant. A payment leaves the first day as it is, so it never writes here.

SET ROLE velto_owner;

CREATE INDEX installments_user_id_start_date_idx ON public.installments (user_id, start_date);

RESET ROLE;
