-- The late and the due-today lists are a merchant's contracts by their due day, latest first:
-- without this index each page of them sorts every contract of the merchant again.

SET ROLE velto_owner;

CREATE INDEX installments_user_id_due_date_idx ON public.installments (user_id, due_date);

RESET ROLE;
