-- The tables a client only reads (the archives the procedures write, the news, the configuration,
-- the update notice) and the feedback a portal customer only adds refuse a client's update with
-- 42501, as the embedded store does, rather than answering it as an update of no rows: a client
-- that tries learns that it may not. A delete still finds none of their rows.

SET ROLE velto_owner;

REVOKE UPDATE ON public.payments_delete, public.installments_delete, public.news, public."newsCustomer",
  public.app_config, public.app_updates, public.customer_feedback FROM velto_client;

RESET ROLE;
