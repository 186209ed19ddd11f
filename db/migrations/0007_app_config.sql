-- The configuration row start-up reads before anyone signs in, as the embedded store writes its
-- own: the data backend is this server. There is no anonymous key to hand out (clients sign in
-- to the database itself), so the key is empty.

SET ROLE velto_owner;

INSERT INTO public.app_config (app_name, env, supabase_url, supabase_anon_key)
SELECT 'velto', 'production', 'postgres:', ''
 WHERE NOT EXISTS (SELECT 1 FROM public.app_config WHERE app_name = 'velto' AND env = 'production');

RESET ROLE;
