-- Deleting an account removes the authentication user; every row of the user in public
-- (profile, name request, rigs with their counters, snapshots and profile names, settings,
-- friendships in both directions, remote keys, commands, usage and state) goes with it through
-- the foreign keys' ON DELETE CASCADE.
create function public.delete_my_account() returns void
language plpgsql security definer set search_path = ''
as $$
declare
  me constant uuid := private.require_user();
begin
  delete from auth.users u where u.id = me;
end
$$;

revoke all on function public.delete_my_account() from public, anon;
