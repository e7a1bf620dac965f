-- Refusals a person can meet (a rig or key that is not theirs, a request that went, the key
-- limit) are raised as P0001, which the hosted REST layer answers 400 with the text; P0002
-- and 54000 were answered 500, as if the service had failed. Same bodies otherwise.

create or replace function public.set_profile_name(p_device uuid, p_slot integer, p_name text)
returns text
language plpgsql security invoker set search_path = ''
as $$
declare
  clean text;
begin
  if not exists (
    select 1 from public.devices d where d.id = p_device and d.user_id = (select auth.uid())
  ) then
    raise exception 'That rig is not on your profile.' using errcode = 'P0001';
  end if;
  if p_slot is null or p_slot not between 1 and 5 then
    raise exception 'A profile slot is 1 to 5.' using errcode = '22023';
  end if;
  clean := regexp_replace(coalesce(p_name, ''), '[\u0009-\u000d\u0085]', ' ', 'g');
  clean := regexp_replace(clean, '[\u0001-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]', '', 'g');
  clean := btrim(regexp_replace(clean, '\s+', ' ', 'g'));
  clean := btrim(left(clean, 20));
  if clean = '' then
    delete from public.device_profile_names n where n.device_id = p_device and n.slot = p_slot;
    return null;
  end if;
  insert into public.device_profile_names as n (device_id, slot, name)
  values (p_device, p_slot, clean)
  on conflict (device_id, slot) do update set name = excluded.name, updated_at = now();
  return clean;
end
$$;

create or replace function public.accept_friend(p_requester uuid) returns void
language plpgsql security definer set search_path = ''
as $$
declare
  me constant uuid := private.require_user();
begin
  update public.friendships f set status = 'accepted', accepted_at = now()
  where f.requester = p_requester and f.addressee = me and f.status = 'pending';
  if not found then
    raise exception 'No friend request from that user.' using errcode = 'P0001';
  end if;
end
$$;

create or replace function public.remote_create_key(p_name text, p_scope text, p_hash text, p_hint text)
returns uuid
language plpgsql security definer set search_path = ''
as $$
declare
  me constant uuid := private.require_user();
  new_id uuid;
begin
  perform pg_advisory_xact_lock(hashtextextended('remote_create_key:' || me::text, 0));
  if (select count(*) from public.remote_api_keys k where k.user_id = me and k.revoked_at is null) >= 10
  then
    raise exception 'That''s the limit of 10. Delete one to make another.' using errcode = 'P0001';
  end if;
  insert into public.remote_api_keys (user_id, name, key_hash, key_hint, scope)
  values (me, btrim(p_name), lower(p_hash), p_hint, p_scope)
  returning id into new_id;
  return new_id;
end
$$;

create or replace function public.remote_revoke_key(p_id uuid) returns void
language plpgsql security definer set search_path = ''
as $$
declare
  me constant uuid := private.require_user();
begin
  update public.remote_api_keys k set revoked_at = coalesce(k.revoked_at, now())
  where k.id = p_id and k.user_id = me;
  if not found then
    raise exception 'No such key.' using errcode = 'P0001';
  end if;
end
$$;

create or replace function public.remote_finish(p_id uuid, p_ok boolean, p_result jsonb, p_error text)
returns void
language plpgsql security definer set search_path = ''
as $$
declare
  me constant uuid := private.require_user();
  ok constant boolean := coalesce(p_ok, false);
begin
  update public.remote_commands c
  set status = case when ok then 'done' else 'failed' end,
    result = case when ok then p_result end,
    error = case when ok then null else left(coalesce(p_error, 'The app hit an error running that.'), 500) end,
    finished_at = now()
  where c.id = p_id and c.user_id = me and c.status = 'running';
  if not found then
    raise exception 'No running command with that id.' using errcode = 'P0001';
  end if;
end
$$;
