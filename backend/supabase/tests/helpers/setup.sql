-- Installed once into a test database before the tests run: pgTAP and a `tests` schema with
-- helpers that make users and act as them the way the REST layer does (role switch plus
-- `request.jwt.claims` for the transaction).

create extension if not exists pgtap with schema extensions;

create schema if not exists tests;
grant usage on schema tests to anon, authenticated, service_role;

-- A user of the authentication service, as sign-up makes one.
create or replace function tests.create_user(p_name text) returns uuid
language sql
as $$
  insert into auth.users (id, aud, role, email, encrypted_password, email_confirmed_at,
    raw_app_meta_data, raw_user_meta_data, created_at, updated_at)
  values (gen_random_uuid(), 'authenticated', 'authenticated', p_name || '@test.invalid',
    extensions.crypt('password', extensions.gen_salt('bf', 4)), now(),
    '{"provider":"email","providers":["email"]}', '{}', now(), now())
  returning id
$$;

-- A user with a profile row, as the program's first sign-in leaves it.
create or replace function tests.create_member(p_name text) returns uuid
language plpgsql
as $$
declare
  id uuid := tests.create_user(p_name);
begin
  insert into public.profiles (id) values (id);
  return id;
end
$$;

create or replace function tests.act_as(p_user uuid) returns void
language sql
as $$
  select set_config('request.jwt.claims',
    json_build_object('sub', p_user, 'role', 'authenticated', 'aud', 'authenticated')::text, true);
  select set_config('role', 'authenticated', true);
$$;

create or replace function tests.act_as_anon() returns void
language sql
as $$
  select set_config('request.jwt.claims', '{"role":"anon"}', true);
  select set_config('role', 'anon', true);
$$;

create or replace function tests.act_as_service() returns void
language sql
as $$
  select set_config('request.jwt.claims', '{"role":"service_role"}', true);
  select set_config('role', 'service_role', true);
$$;

-- Rows of a public table the current role can see, in all and those not owned by the caller
-- (owner given as an SQL expression over the table's columns).
create or replace function tests.visible_rows(p_table text) returns bigint
language plpgsql
as $$
declare
  n bigint;
begin
  execute format('select count(*) from public.%I', p_table) into n;
  return n;
end
$$;

create or replace function tests.visible_foreign_rows(p_table text, p_owner text) returns bigint
language plpgsql
as $$
declare
  n bigint;
begin
  execute format('select count(*) from public.%I where (%s) is distinct from auth.uid()',
    p_table, p_owner) into n;
  return n;
end
$$;

-- How each table names the user who owns a row: as an expression over its columns, and as a
-- condition on the user given as $1.
create or replace view tests.row_owners (table_name, owner, owned_by) as
values
  ('profiles', 'id', 'id = $1'),
  ('name_requests', 'user_id', 'user_id = $1'),
  ('devices', 'user_id', 'user_id = $1'),
  ('device_stats', '(select d.user_id from public.devices d where d.id = device_id)',
    'device_id in (select d.id from public.devices d where d.user_id = $1)'),
  ('device_stats_daily', '(select d.user_id from public.devices d where d.id = device_id)',
    'device_id in (select d.id from public.devices d where d.user_id = $1)'),
  ('device_profile_names', '(select d.user_id from public.devices d where d.id = device_id)',
    'device_id in (select d.id from public.devices d where d.user_id = $1)'),
  ('app_settings', 'user_id', 'user_id = $1'),
  ('friendships', 'case when requester = auth.uid() then requester else addressee end',
    '$1 in (requester, addressee)'),
  ('remote_api_keys', 'user_id', 'user_id = $1'),
  ('remote_commands', 'user_id', 'user_id = $1'),
  ('remote_usage', 'user_id', 'user_id = $1'),
  ('remote_state', 'user_id', 'user_id = $1');

-- Rows of a table that belong to a user, whatever the current role may see.
create or replace function tests.rows_owned(p_table text, p_user uuid) returns bigint
language plpgsql security definer
as $$
declare
  n bigint;
begin
  execute format('select count(*) from public.%I where %s', p_table,
    (select o.owned_by from tests.row_owners o where o.table_name = p_table))
    into n using p_user;
  return n;
end
$$;

-- Fills every table with rows of the user: a profile (already there), a name request, a rig
-- with counters, a snapshot and a profile name, settings, a remote key, a command, a day of
-- calls and a published state. Returns the rig's id.
create or replace function tests.fill_account(p_user uuid) returns uuid
language plpgsql
as $$
declare
  rig uuid;
  key uuid;
begin
  perform tests.act_as(p_user);
  insert into public.name_requests (user_id, requested_name) values (p_user, 'Name ' || left(p_user::text, 4));
  rig := public.match_device('s:' || left(md5(p_user::text), 16), left(md5('n' || p_user::text), 16), 'switch2');
  insert into public.device_stats (device_id, total_cycles, total_seconds) values (rig, 10, 600);
  perform public.set_profile_name(rig, 1, 'Morning');
  insert into public.app_settings (user_id, auto_connect) values (p_user, true);
  key := public.remote_create_key('Home', 'fire', encode(extensions.digest(p_user::text, 'sha256'), 'hex'), 'abcd');
  perform public.remote_publish_state(true, '{"connected":true}');
  perform tests.act_as_service();
  perform public.rig_api_record_command(key, 'stop', '{}');
  perform public.remote_count_call(p_user);
  reset role;
  perform set_config('request.jwt.claims', '', true);
  return rig;
end
$$;

-- The SQLSTATE a statement fails with, or null when it succeeds; its effects are undone either way.
create or replace function tests.error_code(p_sql text) returns text
language plpgsql
as $$
begin
  execute p_sql;
  raise sqlstate 'TSUND';
exception
  when sqlstate 'TSUND' then return null;
  when others then return sqlstate;
end
$$;

-- Makes two members friends.
create or replace function tests.befriend(p_a uuid, p_b uuid) returns void
language sql
as $$
  insert into public.friendships (requester, addressee, status, accepted_at)
  values (p_a, p_b, 'accepted', now())
$$;

grant execute on all functions in schema tests to anon, authenticated, service_role;
grant select on all tables in schema tests to anon, authenticated, service_role;
