-- The edge function's first step of every call in one round trip: the key with this digest
-- and, when the key is not revoked, the call counted against its owner's day and the state the
-- owner last published. The function used to look the key up, count the call and read the
-- state in three calls.

create function public.rig_api_admit(p_hash text)
returns table (key_id uuid, user_id uuid, name text, scope text, revoked boolean,
  allowed boolean, calls integer, enabled boolean, state jsonb, updated_at timestamptz)
language plpgsql security definer set search_path = ''
as $$
declare
  k record;
  counted record;
  published record;
begin
  select r.id, r.user_id, r.name, r.scope, r.revoked_at is not null as revoked into k
  from public.remote_api_keys r where r.key_hash = lower(p_hash);
  if not found then
    return;
  end if;
  -- A revoked key is refused: its call is not counted and its owner's state stays unread.
  if k.revoked then
    return query select k.id, k.user_id, k.name, k.scope, true, false, 0, false, '{}'::jsonb,
      null::timestamptz;
    return;
  end if;
  select c.allowed, c.calls into counted from public.remote_count_call(k.user_id) c;
  -- Marks the key used; a revocation that committed since the key was read raises 42501 here,
  -- which undoes the count.
  select s.enabled, s.state, s.updated_at into published from public.rig_api_read_state(k.id) s;
  return query select k.id, k.user_id, k.name, k.scope, false, counted.allowed, counted.calls,
    published.enabled, published.state, published.updated_at;
end
$$;

revoke all on function public.rig_api_admit(text) from public, anon, authenticated;
grant execute on function public.rig_api_admit(text) to service_role;
