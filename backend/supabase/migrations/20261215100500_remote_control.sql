-- Remote control: the user's remote keys (only their SHA-256 digests are stored), the commands
-- outside software sends through the rig-api edge function, the daily call counter, and the
-- state the program publishes with its broadcast channel.
--
-- A command is `pending` until a program instance claims it (`running`) and finishes it (`done`
-- or `failed`). Nobody claims it after 10 seconds: it becomes `expired` rather than run late.
-- Commands are deleted 15 minutes after they were made. `remote_expire_commands()` does both for
-- everyone and is scheduled on the hosted project; remote_claim, remote_publish_state and the
-- edge function's functions also do it for the user they serve, so nothing depends on the
-- schedule.

create table public.remote_api_keys (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  name text not null check (char_length(name) between 1 and 40 and name = btrim(name)),
  key_hash text not null unique check (key_hash ~ '^[0-9a-f]{64}$'),
  key_hint text not null check (key_hint ~ '^[A-Za-z0-9]{4}$'),
  scope text not null check (scope in ('read', 'settings', 'fire')),
  created_at timestamptz not null default now(),
  last_used_at timestamptz,
  revoked_at timestamptz
);
create index remote_api_keys_user_id_idx on public.remote_api_keys (user_id);

alter table public.remote_api_keys enable row level security;
create policy "remote_api_keys: read own" on public.remote_api_keys
  for select to authenticated using (user_id = (select auth.uid()));

create table public.remote_commands (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  key_id uuid references public.remote_api_keys (id) on delete set null,
  key_name text,
  action text not null check (action ~ '^[a-z][a-z0-9_]{0,39}$'),
  args jsonb not null default '{}' check (jsonb_typeof(args) = 'object'),
  status text not null default 'pending'
    check (status in ('pending', 'running', 'done', 'failed', 'expired')),
  result jsonb,
  error text,
  created_at timestamptz not null default now(),
  claimed_at timestamptz,
  finished_at timestamptz
);
create index remote_commands_user_created_idx on public.remote_commands (user_id, created_at desc);
create index remote_commands_created_idx on public.remote_commands (created_at);

alter table public.remote_commands enable row level security;
create policy "remote_commands: read own" on public.remote_commands
  for select to authenticated using (user_id = (select auth.uid()));

-- The program hears of new commands through the realtime change feed.
alter publication supabase_realtime add table public.remote_commands;

-- Calls of the edge function per user and UTC day ("YYYY-MM-DD").
create table public.remote_usage (
  user_id uuid not null references auth.users (id) on delete cascade,
  day text not null check (day ~ '^\d{4}-\d{2}-\d{2}$'),
  calls integer not null default 0 check (calls >= 0),
  primary key (user_id, day)
);

alter table public.remote_usage enable row level security;
create policy "remote_usage: read own" on public.remote_usage
  for select to authenticated using (user_id = (select auth.uid()));

-- Whether remote control is live in the user's program, its latest status snapshot, and the
-- unguessable id of the user's broadcast channel "rig:<channel_id>".
create table public.remote_state (
  user_id uuid primary key references auth.users (id) on delete cascade,
  enabled boolean not null default false,
  state jsonb not null default '{}' check (jsonb_typeof(state) = 'object'),
  channel_id text not null unique default encode(extensions.gen_random_bytes(16), 'hex'),
  updated_at timestamptz
);

alter table public.remote_state enable row level security;
create policy "remote_state: read own" on public.remote_state
  for select to authenticated using (user_id = (select auth.uid()));

-- Expiry and deletion for one user. Rows another transaction holds are left for the next pass.
create function private.expire_remote_commands(p_user uuid) returns void
language plpgsql security definer set search_path = ''
as $$
begin
  update public.remote_commands c set status = 'expired', finished_at = now()
  where c.id in (
    select o.id from public.remote_commands o
    where o.user_id = p_user and o.status = 'pending'
      and o.created_at <= now() - interval '10 seconds'
    for update skip locked
  );
  delete from public.remote_commands c
  where c.id in (
    select o.id from public.remote_commands o
    where o.user_id = p_user and o.created_at <= now() - interval '15 minutes'
    for update skip locked
  );
end
$$;

-- The same for everyone; scheduled on the hosted project.
create function public.remote_expire_commands() returns void
language plpgsql security definer set search_path = ''
as $$
begin
  update public.remote_commands c set status = 'expired', finished_at = now()
  where c.id in (
    select o.id from public.remote_commands o
    where o.status = 'pending' and o.created_at <= now() - interval '10 seconds'
    for update skip locked
  );
  delete from public.remote_commands c
  where c.id in (
    select o.id from public.remote_commands o
    where o.created_at <= now() - interval '15 minutes'
    for update skip locked
  );
  delete from public.remote_usage u
  where u.day < to_char((now() at time zone 'utc') - interval '30 days', 'YYYY-MM-DD');
end
$$;

-- Program side (signed-in user).

create function public.remote_create_key(p_name text, p_scope text, p_hash text, p_hint text)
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
    raise exception 'That''s the limit of 10. Delete one to make another.' using errcode = '54000';
  end if;
  insert into public.remote_api_keys (user_id, name, key_hash, key_hint, scope)
  values (me, btrim(p_name), lower(p_hash), p_hint, p_scope)
  returning id into new_id;
  return new_id;
end
$$;

create function public.remote_revoke_key(p_id uuid) returns void
language plpgsql security definer set search_path = ''
as $$
declare
  me constant uuid := private.require_user();
begin
  update public.remote_api_keys k set revoked_at = coalesce(k.revoked_at, now())
  where k.id = p_id and k.user_id = me;
  if not found then
    raise exception 'No such key.' using errcode = 'P0002';
  end if;
end
$$;

create function public.remote_publish_state(p_enabled boolean, p_state jsonb) returns void
language plpgsql security definer set search_path = ''
as $$
declare
  me constant uuid := private.require_user();
  snapshot constant jsonb := coalesce(p_state, '{}'::jsonb);
begin
  if jsonb_typeof(snapshot) <> 'object' then
    raise exception 'The state must be a JSON object.' using errcode = '22023';
  end if;
  -- Publishing comes at least every 20 seconds while the program runs: a good moment to tidy
  -- the user's commands, so the activity list never shows a missed command as waiting for long.
  perform private.expire_remote_commands(me);
  insert into public.remote_state as s (user_id, enabled, state, updated_at)
  values (me, coalesce(p_enabled, false), snapshot, now())
  on conflict (user_id) do update
    set enabled = excluded.enabled, state = excluded.state, updated_at = excluded.updated_at;
end
$$;

create function public.my_channel() returns text
language plpgsql security definer set search_path = ''
as $$
declare
  me constant uuid := private.require_user();
  channel text;
begin
  insert into public.remote_state (user_id) values (me) on conflict (user_id) do nothing;
  select s.channel_id into channel from public.remote_state s where s.user_id = me;
  return channel;
end
$$;

-- Moves one of the caller's pending commands to running. Of several concurrent callers exactly
-- one gets the row: the others' UPDATE waits for the winner's row lock, re-reads the row, finds
-- it no longer pending and returns nothing.
create function public.remote_claim(p_id uuid)
returns table (id uuid, action text, args jsonb, key_name text)
language plpgsql security definer set search_path = ''
as $$
declare
  me constant uuid := private.require_user();
begin
  perform private.expire_remote_commands(me);
  return query
  update public.remote_commands c set status = 'running', claimed_at = now()
  where c.id = p_id and c.user_id = me and c.status = 'pending'
    and c.created_at > now() - interval '10 seconds'
  returning c.id, c.action, c.args, c.key_name;
end
$$;

create function public.remote_finish(p_id uuid, p_ok boolean, p_result jsonb, p_error text)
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
    raise exception 'No running command with that id.' using errcode = 'P0002';
  end if;
end
$$;

-- Edge function side (service role only).

create function public.rig_api_key_by_hash(p_hash text)
returns table (key_id uuid, user_id uuid, name text, scope text, revoked boolean)
language sql stable security definer set search_path = ''
as $$
  select k.id, k.user_id, k.name, k.scope, k.revoked_at is not null
  from public.remote_api_keys k
  where k.key_hash = lower(p_hash)
$$;

-- Counts one call for the user's current UTC day, unless the day already has the daily limit
-- (DAILY_CALL_LIMIT, 500) of calls: then the call is refused and not counted.
create function public.remote_count_call(p_user uuid)
returns table (allowed boolean, calls integer)
language plpgsql security definer set search_path = ''
as $$
declare
  daily_call_limit constant integer := 500;
  today constant text := to_char(now() at time zone 'utc', 'YYYY-MM-DD');
  counted integer;
begin
  insert into public.remote_usage as u (user_id, day, calls) values (p_user, today, 1)
  on conflict (user_id, day) do update set calls = u.calls + 1 where u.calls < daily_call_limit
  returning u.calls into counted;
  if counted is not null then
    return query select true, counted;
  else
    return query select false, u.calls from public.remote_usage u
      where u.user_id = p_user and u.day = today;
  end if;
end
$$;

-- The key's owner, when the key exists and is not revoked; marks the key used.
create function private.use_key(p_key_id uuid) returns uuid
language plpgsql security definer set search_path = ''
as $$
declare
  owner uuid;
begin
  update public.remote_api_keys k set last_used_at = now()
  where k.id = p_key_id and k.revoked_at is null
  returning k.user_id into owner;
  if owner is null then
    raise exception 'This key is unknown or revoked.' using errcode = '42501';
  end if;
  return owner;
end
$$;

create function public.rig_api_read_state(p_key_id uuid)
returns table (enabled boolean, state jsonb, updated_at timestamptz, channel_id text)
language plpgsql security definer set search_path = ''
as $$
declare
  owner constant uuid := private.use_key(p_key_id);
begin
  return query
  select coalesce(s.enabled, false), coalesce(s.state, '{}'::jsonb), s.updated_at, s.channel_id
  from (select owner as user_id) o
  left join public.remote_state s on s.user_id = o.user_id;
end
$$;

create function public.rig_api_record_command(p_key_id uuid, p_action text, p_args jsonb)
returns uuid
language plpgsql security definer set search_path = ''
as $$
declare
  owner constant uuid := private.use_key(p_key_id);
  new_id uuid;
begin
  if (select k.scope from public.remote_api_keys k where k.id = p_key_id) = 'read' then
    raise exception 'A read-only key cannot send commands.' using errcode = '42501';
  end if;
  perform private.expire_remote_commands(owner);
  insert into public.remote_commands (user_id, key_id, key_name, action, args)
  select owner, k.id, k.name, p_action, coalesce(p_args, '{}'::jsonb)
  from public.remote_api_keys k where k.id = p_key_id
  returning id into new_id;
  return new_id;
end
$$;

create function public.rig_api_command_outcome(p_id uuid)
returns table (status text, result jsonb, error text, finished_at timestamptz)
language plpgsql security definer set search_path = ''
as $$
declare
  owner uuid;
begin
  select c.user_id into owner from public.remote_commands c where c.id = p_id;
  if owner is not null then
    perform private.expire_remote_commands(owner);
  end if;
  return query
  select c.status, c.result, c.error, c.finished_at from public.remote_commands c where c.id = p_id;
end
$$;

revoke all on function public.remote_expire_commands() from public, anon, authenticated;
revoke all on function public.remote_create_key(text, text, text, text) from public, anon;
revoke all on function public.remote_revoke_key(uuid) from public, anon;
revoke all on function public.remote_publish_state(boolean, jsonb) from public, anon;
revoke all on function public.my_channel() from public, anon;
revoke all on function public.remote_claim(uuid) from public, anon;
revoke all on function public.remote_finish(uuid, boolean, jsonb, text) from public, anon;
revoke all on function public.rig_api_key_by_hash(text) from public, anon, authenticated;
revoke all on function public.remote_count_call(uuid) from public, anon, authenticated;
revoke all on function public.rig_api_read_state(uuid) from public, anon, authenticated;
revoke all on function public.rig_api_record_command(uuid, text, jsonb) from public, anon, authenticated;
revoke all on function public.rig_api_command_outcome(uuid) from public, anon, authenticated;
grant execute on function public.remote_expire_commands() to service_role;
grant execute on function public.rig_api_key_by_hash(text) to service_role;
grant execute on function public.remote_count_call(uuid) to service_role;
grant execute on function public.rig_api_read_state(uuid) to service_role;
grant execute on function public.rig_api_record_command(uuid, text, jsonb) to service_role;
grant execute on function public.rig_api_command_outcome(uuid) to service_role;
revoke all on all functions in schema private from public;
