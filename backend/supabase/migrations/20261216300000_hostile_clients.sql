-- Tighter defaults against hostile clients:
--   * `anon` keeps no table privilege that no row policy needs (no table has a policy for
--     `anon` or `public`), and tables made later get none unless a migration grants them;
--   * every function in `public` and `private` runs with a fixed search path;
--   * the edge function's command recording checks the key's scope itself (read keys send
--     nothing, only "fire" keys send start and add_time), not only the edge function;
--   * calls with keys that do not exist are counted per client address and minute;
--   * a command's final outcome is announced (NOTIFY rig_api_outcome, payload its id), so the
--     edge function's waiting request learns it at once instead of at its next read.

-- Table privileges of anon: only what some policy for anon (or public) could use.
do $$
declare
  t record;
  priv text;
begin
  for t in
    select c.oid, c.relname from pg_class c
    where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'p', 'v', 'm', 'f')
  loop
    execute format('revoke truncate, references, trigger on public.%I from anon', t.relname);
    foreach priv in array array['select', 'insert', 'update', 'delete'] loop
      if not exists (
        select 1 from pg_policy p
        where p.polrelid = t.oid
          and (p.polroles && array[0::oid, 'anon'::regrole::oid])
          and (p.polcmd = '*' or p.polcmd = case priv
            when 'select' then 'r' when 'insert' then 'a' when 'update' then 'w' else 'd' end)
      ) then
        execute format('revoke %s on public.%I from anon', priv, t.relname);
      end if;
    end loop;
  end loop;
end
$$;
revoke all on all sequences in schema public from anon;
alter default privileges for role postgres in schema public revoke all on tables from anon;
alter default privileges for role postgres in schema public revoke all on sequences from anon;

-- Fixed search paths. These four name only qualified objects and pg_catalog.
alter function private.require_user() set search_path = '';
alter function private.device_stats_touch() set search_path = '';
alter function private.app_settings_touch() set search_path = '';
alter function private.name_requests_before_write() set search_path = '';
-- Any other function still without one gets the path the REST layer uses, with pg_temp last
-- so a temporary object can never stand in for a real one.
do $$
declare
  f record;
begin
  for f in
    select p.oid::regprocedure as signature from pg_proc p
    where p.pronamespace in ('public'::regnamespace, 'private'::regnamespace)
      and not exists (select 1 from pg_depend d where d.objid = p.oid and d.deptype = 'e')
      and not exists (select 1 from unnest(coalesce(p.proconfig, '{}')) c where c like 'search_path=%')
  loop
    execute format('alter function %s set search_path = public, extensions, pg_temp', f.signature);
  end loop;
end
$$;

-- Recording a command checks the key's scope: the same rule as the edge function's.
create or replace function public.rig_api_record_command(p_key_id uuid, p_action text, p_args jsonb)
returns uuid
language plpgsql security definer set search_path = ''
as $$
declare
  owner constant uuid := private.use_key(p_key_id);
  key_scope text;
  new_id uuid;
begin
  select k.scope into key_scope from public.remote_api_keys k where k.id = p_key_id;
  if key_scope = 'read' then
    raise exception 'A read-only key cannot send commands.' using errcode = '42501';
  end if;
  if key_scope <> 'fire' and p_action in ('start', 'add_time') then
    raise exception 'Only a Settings + Fire key can send %.', p_action using errcode = '42501';
  end if;
  perform private.expire_remote_commands(owner);
  insert into public.remote_commands (user_id, key_id, key_name, action, args)
  select owner, k.id, k.name, p_action, coalesce(p_args, '{}'::jsonb)
  from public.remote_api_keys k where k.id = p_key_id
  returning id into new_id;
  return new_id;
end
$$;

-- Calls with keys that do not exist, per client address and minute.
create table private.rig_api_invalid_keys (
  address text not null check (char_length(address) between 1 and 64),
  minute timestamptz not null,
  calls integer not null check (calls > 0),
  primary key (address, minute)
);
create index rig_api_invalid_keys_minute_idx on private.rig_api_invalid_keys (minute);

-- Counts one call with an invalid key from the address; false once the minute's budget
-- (INVALID_KEY_BUDGET, 20) is used up. Old minutes are dropped a few at a time.
create function public.rig_api_count_invalid_key(p_address text) returns boolean
language plpgsql security definer set search_path = ''
as $$
declare
  budget constant integer := 20;
  this_minute constant timestamptz := date_trunc('minute', now());
  counted integer;
begin
  delete from private.rig_api_invalid_keys i
  where i.ctid = any (array(
    select o.ctid from private.rig_api_invalid_keys o
    where o.minute < this_minute - interval '5 minutes' limit 100));
  insert into private.rig_api_invalid_keys as i (address, minute, calls)
  values (left(coalesce(nullif(p_address, ''), 'unknown'), 64), this_minute, 1)
  on conflict (address, minute) do update set calls = i.calls + 1
  returning i.calls into counted;
  return counted <= budget;
end
$$;
revoke all on function public.rig_api_count_invalid_key(text) from public, anon, authenticated;
grant execute on function public.rig_api_count_invalid_key(text) to service_role;

-- Announces a command's final outcome to whoever waits for it.
create function private.remote_command_announce() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  perform pg_notify('rig_api_outcome', new.id::text);
  return null;
end
$$;
create trigger remote_commands_announce
  after update of status on public.remote_commands
  for each row when (old.status is distinct from new.status
    and new.status in ('done', 'failed', 'expired'))
  execute function private.remote_command_announce();

revoke all on all functions in schema private from public;

-- The key's owner, when the key exists and is not revoked; marks the key used. Every call of
-- the edge function comes here (twice for a command): the mark is written at most once a
-- minute and never waits for another call's, so a burst of calls with one key no longer
-- queues on that key's row.
create or replace function private.use_key(p_key_id uuid) returns uuid
language plpgsql security definer set search_path = ''
as $$
declare
  owner uuid;
begin
  select k.user_id into owner from public.remote_api_keys k
  where k.id = p_key_id and k.revoked_at is null;
  if owner is null then
    raise exception 'This key is unknown or revoked.' using errcode = '42501';
  end if;
  update public.remote_api_keys k set last_used_at = now()
  where k.id in (
    select o.id from public.remote_api_keys o
    where o.id = p_key_id and (o.last_used_at is null or o.last_used_at < now() - interval '1 minute')
    for no key update skip locked
  );
  return owner;
end
$$;
revoke all on function private.use_key(uuid) from public;
