-- Friends, added only by friend code: one row per pair, from the user who asked to the user
-- asked. Friends see each other's rigs only through list_friend_devices, which applies the
-- owner's privacy switches.

create table public.friendships (
  requester uuid not null references auth.users (id) on delete cascade,
  addressee uuid not null references auth.users (id) on delete cascade,
  status text not null default 'pending' check (status in ('pending', 'accepted')),
  created_at timestamptz not null default now(),
  accepted_at timestamptz,
  primary key (requester, addressee),
  check (requester <> addressee)
);
-- One row per pair, whichever of the two asked.
create unique index friendships_pair_idx
  on public.friendships (least(requester, addressee), greatest(requester, addressee));
create index friendships_addressee_idx on public.friendships (addressee);

alter table public.friendships enable row level security;
create policy "friendships: read own" on public.friendships
  for select to authenticated
  using (requester = (select auth.uid()) or addressee = (select auth.uid()));

-- The name others see: the approved display name, else "Anonymous #" and the number.
create function private.public_name(p_user uuid) returns text
language sql stable security definer set search_path = ''
as $$
  select coalesce(
    (select coalesce(p.display_name, 'Anonymous #' || p.anon_number)
     from public.profiles p where p.id = p_user),
    'Anonymous')
$$;

create function private.require_user() returns uuid
language plpgsql stable
as $$
declare
  me constant uuid := auth.uid();
begin
  if me is null then
    raise exception 'Not signed in.' using errcode = '42501';
  end if;
  return me;
end
$$;

-- Accepted friendships are reported once, with direction "outgoing".
create function public.list_friends()
returns table (other_id uuid, name text, status text, direction text)
language plpgsql stable security definer set search_path = ''
as $$
declare
  me constant uuid := private.require_user();
begin
  return query
  select o.other, private.public_name(o.other), f.status,
    case when f.status = 'accepted' or f.requester = me then 'outgoing' else 'incoming' end
  from public.friendships f
  cross join lateral (
    select case when f.requester = me then f.addressee else f.requester end as other
  ) o
  where f.requester = me or f.addressee = me
  order by f.status, 2;
end
$$;

-- Sends a request to the owner of the code; when that user already asked the caller, the two
-- become friends at once.
create function public.request_friend(p_code text)
returns table (other_id uuid, name text, status text)
language plpgsql security definer set search_path = ''
as $$
declare
  me constant uuid := private.require_user();
  other uuid;
  existing public.friendships;
begin
  select p.id into other from public.profiles p where p.friend_code = upper(btrim(p_code));
  if other is null then
    raise exception 'No one has that friend code.' using errcode = 'P0002';
  end if;
  if other = me then
    raise exception 'That is your own friend code.' using errcode = '22023';
  end if;
  select * into existing from public.friendships f
  where (f.requester = me and f.addressee = other) or (f.requester = other and f.addressee = me)
  for update;
  if existing.requester is null then
    insert into public.friendships (requester, addressee) values (me, other);
    return query select other, private.public_name(other), 'pending'::text;
  elsif existing.status = 'accepted' then
    raise exception 'You are already friends.' using errcode = '23505';
  elsif existing.requester = me then
    raise exception 'You already sent them a request.' using errcode = '23505';
  else
    update public.friendships f set status = 'accepted', accepted_at = now()
    where f.requester = other and f.addressee = me;
    return query select other, private.public_name(other), 'accepted'::text;
  end if;
end
$$;

create function public.accept_friend(p_requester uuid) returns void
language plpgsql security definer set search_path = ''
as $$
declare
  me constant uuid := private.require_user();
begin
  update public.friendships f set status = 'accepted', accepted_at = now()
  where f.requester = p_requester and f.addressee = me and f.status = 'pending';
  if not found then
    raise exception 'No friend request from that user.' using errcode = 'P0002';
  end if;
end
$$;

-- Ends a friendship, declines an incoming request or withdraws an outgoing one.
create function public.unfriend(p_other uuid) returns void
language plpgsql security definer set search_path = ''
as $$
declare
  me constant uuid := private.require_user();
begin
  delete from public.friendships f
  where (f.requester = me and f.addressee = p_other) or (f.requester = p_other and f.addressee = me);
end
$$;

-- The rigs of the caller's friends who publish their profiles; rig names and profile names only
-- where their owner lets friends see them.
create function public.list_friend_devices()
returns table (
  owner_id uuid,
  owner_name text,
  device_id uuid,
  device_type text,
  nickname text,
  updated_at timestamptz,
  total_cycles integer,
  total_seconds bigint,
  profile_names jsonb,
  share_code text
)
language plpgsql stable security definer set search_path = ''
as $$
declare
  me constant uuid := private.require_user();
begin
  return query
  select p.id, private.public_name(p.id), d.id, d.device_type,
    case when p.show_device_names then d.nickname end,
    d.profiles_updated_at,
    coalesce(s.total_cycles, 0),
    coalesce(s.total_seconds, 0::bigint),
    case when p.show_profile_names then (
      select jsonb_agg(n.name order by g.slot)
      from generate_series(1, 5) as g (slot)
      left join public.device_profile_names n on n.device_id = d.id and n.slot = g.slot
    ) end,
    d.share_code
  from public.friendships f
  join public.profiles p
    on p.id = case when f.requester = me then f.addressee else f.requester end
  join public.devices d on d.user_id = p.id
  left join public.device_stats s on s.device_id = d.id
  where f.status = 'accepted' and (f.requester = me or f.addressee = me) and p.publish_profiles
  order by 2, d.created_at;
end
$$;

revoke all on function public.list_friends() from public, anon;
revoke all on function public.request_friend(text) from public, anon;
revoke all on function public.accept_friend(uuid) from public, anon;
revoke all on function public.unfriend(uuid) from public, anon;
revoke all on function public.list_friend_devices() from public, anon;
revoke all on all functions in schema private from public;
