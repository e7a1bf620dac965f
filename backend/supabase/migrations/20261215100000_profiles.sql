-- Accounts: one profile row per user with its public number, friend code, approved display name
-- and privacy switches; display-name requests that the maintainer reviews by hand.

-- Helpers that the API must not reach: triggers and functions used by other functions.
create schema if not exists private;
revoke all on schema private from public;

create table public.profiles (
  id uuid primary key default auth.uid() references auth.users (id) on delete cascade,
  anon_number bigint generated always as identity unique,
  friend_code text not null unique,
  display_name text,
  show_on_global boolean not null default false,
  publish_profiles boolean not null default false,
  show_device_names boolean not null default false,
  show_profile_names boolean not null default false,
  sync_app_settings boolean not null default false,
  created_at timestamptz not null default now()
);

-- The friend code, the number and the approved name are the backend's to set: a user inserts
-- the row with at most their id and switches, and changes only the switches afterwards.
revoke insert, update on public.profiles from anon, authenticated;
grant insert (id, show_on_global, publish_profiles, show_device_names, show_profile_names,
  sync_app_settings) on public.profiles to authenticated;
grant update (show_on_global, publish_profiles, show_device_names, show_profile_names,
  sync_app_settings) on public.profiles to authenticated;

alter table public.profiles enable row level security;
create policy "profiles: read own" on public.profiles
  for select to authenticated using (id = (select auth.uid()));
create policy "profiles: create own" on public.profiles
  for insert to authenticated with check (id = (select auth.uid()));
create policy "profiles: change own" on public.profiles
  for update to authenticated using (id = (select auth.uid())) with check (id = (select auth.uid()));

-- 8 symbols from the recovery-code alphabet (digits 2-9, capitals without I, L, O), every symbol
-- equally likely; drawn again while another profile has the code.
create function private.new_friend_code() returns text
language plpgsql volatile security definer set search_path = ''
as $$
declare
  alphabet constant text := '23456789ABCDEFGHJKMNPQRSTUVWXYZ';
  code text;
  b integer;
begin
  loop
    code := '';
    while char_length(code) < 8 loop
      b := get_byte(extensions.gen_random_bytes(1), 0);
      if b < 248 then
        code := code || substr(alphabet, b % 31 + 1, 1);
      end if;
    end loop;
    exit when not exists (select 1 from public.profiles p where p.friend_code = code);
  end loop;
  return code;
end
$$;

create function private.profiles_before_insert() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  new.friend_code := private.new_friend_code();
  new.display_name := null;
  return new;
end
$$;

create trigger profiles_before_insert before insert on public.profiles
  for each row execute function private.profiles_before_insert();

create function public.my_friend_code() returns text
language sql stable security invoker set search_path = ''
as $$
  select p.friend_code from public.profiles p where p.id = (select auth.uid())
$$;

-- The user's latest display-name request.
create table public.name_requests (
  user_id uuid primary key default auth.uid() references auth.users (id) on delete cascade,
  requested_name text not null check (
    char_length(requested_name) between 3 and 20
    and requested_name ~ '^[A-Za-z0-9._ -]+$'
    and position('  ' in requested_name) = 0
    and requested_name = btrim(requested_name)
  ),
  status text not null default 'pending' check (status in ('pending', 'approved', 'rejected')),
  reject_reason text check (char_length(reject_reason) <= 200),
  created_at timestamptz not null default now(),
  reviewed_at timestamptz
);

alter table public.name_requests enable row level security;
create policy "name_requests: read own" on public.name_requests
  for select to authenticated using (user_id = (select auth.uid()));
create policy "name_requests: create own" on public.name_requests
  for insert to authenticated with check (user_id = (select auth.uid()));
create policy "name_requests: change own" on public.name_requests
  for update to authenticated
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));
create policy "name_requests: delete own" on public.name_requests
  for delete to authenticated using (user_id = (select auth.uid()));

-- A request written by its user is always a fresh, unreviewed one, whatever the row says.
create function private.name_requests_before_write() returns trigger
language plpgsql
as $$
begin
  if current_user in ('anon', 'authenticated') then
    new.status := 'pending';
    new.reject_reason := null;
    new.reviewed_at := null;
    new.created_at := now();
  end if;
  return new;
end
$$;

create trigger name_requests_before_write before insert or update on public.name_requests
  for each row execute function private.name_requests_before_write();

-- Review by the maintainer (service role or the SQL editor).
create function public.approve_name_request(p_user uuid) returns void
language plpgsql security definer set search_path = ''
as $$
declare
  approved text;
begin
  update public.name_requests r
  set status = 'approved', reject_reason = null, reviewed_at = now()
  where r.user_id = p_user and r.status = 'pending'
  returning r.requested_name into approved;
  if approved is null then
    raise exception 'No pending name request for that user.' using errcode = 'P0002';
  end if;
  update public.profiles p set display_name = approved where p.id = p_user;
end
$$;

create function public.reject_name_request(p_user uuid, p_reason text) returns void
language plpgsql security definer set search_path = ''
as $$
begin
  update public.name_requests r
  set status = 'rejected', reject_reason = nullif(btrim(p_reason), ''), reviewed_at = now()
  where r.user_id = p_user and r.status = 'pending';
  if not found then
    raise exception 'No pending name request for that user.' using errcode = 'P0002';
  end if;
end
$$;

revoke all on function public.my_friend_code() from public, anon;
revoke all on function public.approve_name_request(uuid) from public, anon, authenticated;
revoke all on function public.reject_name_request(uuid, text) from public, anon, authenticated;
grant execute on function public.approve_name_request(uuid) to service_role;
grant execute on function public.reject_name_request(uuid, text) to service_role;
