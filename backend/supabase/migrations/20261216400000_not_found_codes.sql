-- accept_friend and set_profile_name refused a missing or foreign thing with P0002, which the
-- REST layer answers as a server error (500). They now raise P0001, answered as 400 with the
-- same message, so the program shows the message as the client's mistake it is.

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
