-- The day's payments (the home figures, the payments log on opening) are a few thousand of a
-- merchant's million: without this index each of those reads walks every payment of the merchant.
-- It ends in the log's order, so the day's rows come out in it without a sort.

SET ROLE velto_owner;

CREATE INDEX payments_user_id_payment_date_created_at_idx ON public.payments (user_id, payment_date, created_at);

RESET ROLE;
