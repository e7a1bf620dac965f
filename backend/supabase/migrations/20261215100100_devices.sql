-- The rig registry: each user's rigs, known by salted fingerprints of their serial number and
-- advertised name; their last uploaded counters with one snapshot per rig and UTC day (the
-- leaderboard's weekly and monthly windows count from these); and the names of their profiles.

create table public.devices (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  device_type text not null check (device_type in ('switch2', 'switchgo')),
  serial_key text check (serial_key ~ '^s:[0-9a-f]{16}$'),
  name_key text check (name_key ~ '^[0-9a-f]{16}$'),
  nickname text check (char_length(nickname) <= 40),
  share_code text check (char_length(share_code) <= 1024),
  profiles_updated_at timestamptz,
  created_at timestamptz not null default now()
);
create index devices_user_id_idx on public.devices (user_id);
create unique index devices_serial_key_idx on public.devices (user_id, device_type, serial_key);

alter table public.devices enable row level security;
create policy "devices: read own" on public.devices
  for select to authenticated using (user_id = (select auth.uid()));
create policy "devices: create own" on public.devices
  for insert to authenticated with check (user_id = (select auth.uid()));
create policy "devices: change own" on public.devices
  for update to authenticated
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));
create policy "devices: delete own" on public.devices
  for delete to authenticated using (user_id = (select auth.uid()));

create table public.device_stats (
  device_id uuid primary key references public.devices (id) on delete cascade,
  total_cycles integer not null check (total_cycles >= 0),
  most_in_day integer not null default 0 check (most_in_day >= 0),
  charge_cycles integer not null default 0 check (charge_cycles >= 0),
  total_seconds bigint not null check (total_seconds >= 0),
  fav_temp integer,
  fav_profile integer,
  fav_hold integer,
  updated_at timestamptz not null default now()
);

alter table public.device_stats enable row level security;
create policy "device_stats: read own" on public.device_stats
  for select to authenticated using (exists (
    select 1 from public.devices d where d.id = device_id and d.user_id = (select auth.uid())));
create policy "device_stats: create own" on public.device_stats
  for insert to authenticated with check (exists (
    select 1 from public.devices d where d.id = device_id and d.user_id = (select auth.uid())));
create policy "device_stats: change own" on public.device_stats
  for update to authenticated
  using (exists (
    select 1 from public.devices d where d.id = device_id and d.user_id = (select auth.uid())))
  with check (exists (
    select 1 from public.devices d where d.id = device_id and d.user_id = (select auth.uid())));
create policy "device_stats: delete own" on public.device_stats
  for delete to authenticated using (exists (
    select 1 from public.devices d where d.id = device_id and d.user_id = (select auth.uid())));

-- One row per rig and UTC day with an upload: the counters of the day's first upload and of its
-- latest one. Written only by the trigger below.
create table public.device_stats_daily (
  device_id uuid not null references public.devices (id) on delete cascade,
  day date not null,
  first_cycles integer not null,
  first_seconds bigint not null,
  cycles integer not null,
  seconds bigint not null,
  primary key (device_id, day)
);

alter table public.device_stats_daily enable row level security;
create policy "device_stats_daily: read own" on public.device_stats_daily
  for select to authenticated using (exists (
    select 1 from public.devices d where d.id = device_id and d.user_id = (select auth.uid())));

create function private.device_stats_touch() returns trigger
language plpgsql
as $$
begin
  new.updated_at := now();
  return new;
end
$$;

create trigger device_stats_touch before insert or update on public.device_stats
  for each row execute function private.device_stats_touch();

create function private.device_stats_snapshot() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  insert into public.device_stats_daily as s
    (device_id, day, first_cycles, first_seconds, cycles, seconds)
  values (new.device_id, (now() at time zone 'utc')::date, new.total_cycles, new.total_seconds,
    new.total_cycles, new.total_seconds)
  on conflict (device_id, day) do update
    set cycles = excluded.cycles, seconds = excluded.seconds;
  return null;
end
$$;

create trigger device_stats_snapshot after insert or update of total_cycles, total_seconds
  on public.device_stats
  for each row execute function private.device_stats_snapshot();

-- The caller's rig with that serial fingerprint, or, for rigs registered without one, with that
-- name fingerprint.
create function public.find_device(p_serial_key text, p_name_key text, p_type text)
returns uuid
language sql stable security invoker set search_path = ''
as $$
  select d.id
  from public.devices d
  where d.user_id = (select auth.uid())
    and d.device_type = p_type
    and (
      (p_serial_key is not null and d.serial_key = p_serial_key)
      or (p_name_key is not null and d.name_key = p_name_key
        and (d.serial_key is null or p_serial_key is null))
    )
  order by (d.serial_key = p_serial_key) desc nulls last, d.created_at
  limit 1
$$;

create function public.match_device(p_serial_key text, p_name_key text, p_type text)
returns uuid
language plpgsql security invoker set search_path = ''
as $$
declare
  me constant uuid := auth.uid();
  found_id uuid;
begin
  if me is null then
    raise exception 'Not signed in.' using errcode = '42501';
  end if;
  if p_serial_key is null and p_name_key is null then
    raise exception 'A rig needs a serial or a name fingerprint.' using errcode = '22023';
  end if;
  -- One registration at a time per user, so that two devices of the same account registering
  -- the same rig at once end with one row.
  perform pg_advisory_xact_lock(hashtextextended('match_device:' || me::text, 0));
  found_id := public.find_device(p_serial_key, p_name_key, p_type);
  if found_id is null then
    insert into public.devices (user_id, device_type, serial_key, name_key)
    values (me, p_type, p_serial_key, p_name_key)
    returning id into found_id;
  else
    update public.devices d
    set serial_key = coalesce(d.serial_key, p_serial_key), name_key = coalesce(p_name_key, d.name_key)
    where d.id = found_id;
  end if;
  return found_id;
end
$$;

-- Replaces the counters of one of the caller's rigs and starts its history again from them, so
-- the weekly and monthly windows count only what the rig does from now on.
create function public.repair_device_stats(
  p_device_id uuid,
  p_total_cycles integer,
  p_most_in_day integer,
  p_charge_cycles integer,
  p_total_seconds bigint,
  p_fav_temp integer,
  p_fav_profile integer,
  p_fav_hold integer
) returns void
language plpgsql security definer set search_path = ''
as $$
begin
  if not exists (
    select 1 from public.devices d where d.id = p_device_id and d.user_id = (select auth.uid())
  ) then
    raise exception 'That rig is not on your profile.' using errcode = 'P0002';
  end if;
  delete from public.device_stats_daily s where s.device_id = p_device_id;
  insert into public.device_stats as s (device_id, total_cycles, most_in_day, charge_cycles,
    total_seconds, fav_temp, fav_profile, fav_hold)
  values (p_device_id, p_total_cycles, coalesce(p_most_in_day, 0), coalesce(p_charge_cycles, 0),
    p_total_seconds, p_fav_temp, p_fav_profile, p_fav_hold)
  on conflict (device_id) do update
    set total_cycles = excluded.total_cycles, most_in_day = excluded.most_in_day,
      charge_cycles = excluded.charge_cycles, total_seconds = excluded.total_seconds,
      fav_temp = excluded.fav_temp, fav_profile = excluded.fav_profile,
      fav_hold = excluded.fav_hold;
end
$$;

-- Names of a rig's five profiles, one row per named slot.
create table public.device_profile_names (
  device_id uuid not null references public.devices (id) on delete cascade,
  slot smallint not null check (slot between 1 and 5),
  name text not null check (
    char_length(name) between 1 and 20
    and name = btrim(name)
    and name !~ '[\u0001-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]'
  ),
  updated_at timestamptz not null default now(),
  primary key (device_id, slot)
);

alter table public.device_profile_names enable row level security;
create policy "device_profile_names: read own" on public.device_profile_names
  for select to authenticated using (exists (
    select 1 from public.devices d where d.id = device_id and d.user_id = (select auth.uid())));
create policy "device_profile_names: create own" on public.device_profile_names
  for insert to authenticated with check (exists (
    select 1 from public.devices d where d.id = device_id and d.user_id = (select auth.uid())));
create policy "device_profile_names: change own" on public.device_profile_names
  for update to authenticated
  using (exists (
    select 1 from public.devices d where d.id = device_id and d.user_id = (select auth.uid())))
  with check (exists (
    select 1 from public.devices d where d.id = device_id and d.user_id = (select auth.uid())));
create policy "device_profile_names: delete own" on public.device_profile_names
  for delete to authenticated using (exists (
    select 1 from public.devices d where d.id = device_id and d.user_id = (select auth.uid())));

-- Stores a slot's name after the same clean-up the program applies (control and bidirectional
-- formatting characters out, white space collapsed, at most 20 characters); an empty name
-- clears the slot. Returns the stored name, or null when the slot has none.
create function public.set_profile_name(p_device uuid, p_slot integer, p_name text)
returns text
language plpgsql security invoker set search_path = ''
as $$
declare
  clean text;
begin
  if not exists (
    select 1 from public.devices d where d.id = p_device and d.user_id = (select auth.uid())
  ) then
    raise exception 'That rig is not on your profile.' using errcode = 'P0002';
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

revoke all on function public.find_device(text, text, text) from public, anon;
revoke all on function public.match_device(text, text, text) from public, anon;
revoke all on function public.repair_device_stats(uuid, integer, integer, integer, bigint,
  integer, integer, integer) from public, anon;
revoke all on function public.set_profile_name(uuid, integer, text) from public, anon;
revoke all on all functions in schema private from public;
