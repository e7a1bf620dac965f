-- Leaderboard reads stay fast as the service grows (bench/backend/leaderboard.sh: 1,000 users,
-- 2 rigs each, 90 days of snapshots). Same ranking as before; the work per call shrinks:
-- - the friends board starts from the caller's friendships (their indexes) instead of testing
--   every profile;
-- - a window's starting counters (the rig's last snapshot before the window, or for a rig first
--   seen inside it its first snapshot) are kept per rig by a trigger on the snapshots, for the
--   current week and month, together with the rig's latest snapshot; a read probes the
--   snapshots only for a rig whose kept row cannot answer;
-- - names and per-rig lists are built for the rows answered, not for every ranked user.

create index if not exists profiles_show_on_global_idx on public.profiles (id) where show_on_global;

create table private.rig_window_bases (
  device_id uuid primary key references public.devices (id) on delete cascade,
  week_start date not null,
  week_cycles bigint,
  week_seconds bigint,
  month_start date not null,
  month_cycles bigint,
  month_seconds bigint,
  last_day date not null,
  last_cycles bigint not null,
  last_seconds bigint not null
);

-- The starting counters of a window for one rig, from its snapshots.
create function private.rig_window_base(p_device uuid, p_start date) returns bigint[]
language sql stable set search_path = ''
as $$
  select coalesce(
    (select array[sd.cycles::bigint, sd.seconds]
     from public.device_stats_daily sd
     where sd.device_id = p_device and sd.day < p_start
     order by sd.day desc limit 1),
    (select array[sd.first_cycles::bigint, sd.first_seconds]
     from public.device_stats_daily sd
     where sd.device_id = p_device and sd.day >= p_start
     order by sd.day limit 1))
$$;

create function private.rig_window_bases_refresh() returns trigger
language plpgsql security definer set search_path = ''
as $$
declare
  rig uuid := case when tg_op = 'DELETE' then old.device_id else new.device_id end;
  week date := date_trunc('week', now() at time zone 'utc')::date;
  month date := date_trunc('month', now() at time zone 'utc')::date;
  wk bigint[];
  mo bigint[];
  latest public.device_stats_daily;
begin
  select * into latest from public.device_stats_daily sd
  where sd.device_id = rig order by sd.day desc limit 1;
  if latest.device_id is null then
    delete from private.rig_window_bases b where b.device_id = rig;
    return null;
  end if;
  wk := private.rig_window_base(rig, week);
  mo := private.rig_window_base(rig, month);
  insert into private.rig_window_bases as b (device_id, week_start, week_cycles, week_seconds,
    month_start, month_cycles, month_seconds, last_day, last_cycles, last_seconds)
  values (rig, week, wk[1], wk[2], month, mo[1], mo[2], latest.day, latest.cycles, latest.seconds)
  on conflict (device_id) do update
    set week_start = excluded.week_start, week_cycles = excluded.week_cycles,
      week_seconds = excluded.week_seconds, month_start = excluded.month_start,
      month_cycles = excluded.month_cycles, month_seconds = excluded.month_seconds,
      last_day = excluded.last_day, last_cycles = excluded.last_cycles,
      last_seconds = excluded.last_seconds;
  return null;
end
$$;

create trigger device_stats_daily_bases after insert or update or delete
  on public.device_stats_daily
  for each row execute function private.rig_window_bases_refresh();

-- Computes every rig's kept row from its snapshots: for the rigs that had snapshots before
-- this migration, and after loading snapshots in bulk with triggers off.
create function private.rig_window_bases_rebuild() returns void
language sql security definer set search_path = ''
as $$
  delete from private.rig_window_bases where true;
  insert into private.rig_window_bases (device_id, week_start, week_cycles, week_seconds,
    month_start, month_cycles, month_seconds, last_day, last_cycles, last_seconds)
  select l.device_id, w.week, x.wk[1], x.wk[2], w.month, x.mo[1], x.mo[2], l.day, l.cycles,
    l.seconds
  from (select distinct on (sd.device_id) sd.device_id, sd.day, sd.cycles, sd.seconds
        from public.device_stats_daily sd
        order by sd.device_id, sd.day desc) l
  cross join lateral (select date_trunc('week', now() at time zone 'utc')::date as week,
    date_trunc('month', now() at time zone 'utc')::date as month) w
  cross join lateral (select private.rig_window_base(l.device_id, w.week) as wk,
    private.rig_window_base(l.device_id, w.month) as mo) x;
$$;

select private.rig_window_bases_rebuild();

create or replace function public.get_leaderboard(
  p_window text default 'lifetime',
  p_scope text default 'global',
  p_limit integer default 100
)
returns table (
  user_id uuid,
  name text,
  cycles bigint,
  seconds bigint,
  is_me boolean,
  device_types text[],
  devices jsonb,
  freshness text
)
language plpgsql stable security definer set search_path = ''
as $$
declare
  me constant uuid := private.require_user();
  window_start date;
begin
  if p_window is null or p_window not in ('lifetime', 'monthly', 'weekly') then
    raise exception 'Unknown leaderboard window: %', p_window using errcode = '22023',
      hint = 'Use lifetime, monthly or weekly.';
  end if;
  if p_scope is null or p_scope not in ('global', 'friends') then
    raise exception 'Unknown leaderboard scope: %', p_scope using errcode = '22023',
      hint = 'Use global or friends.';
  end if;
  window_start := case p_window
    when 'monthly' then date_trunc('month', now() at time zone 'utc')::date
    when 'weekly' then date_trunc('week', now() at time zone 'utc')::date
  end;

  return query
  with members as (
    select p.id from public.profiles p where p_scope = 'global' and p.show_on_global
    union all
    select me where p_scope = 'friends'
    union all
    select case when f.requester = me then f.addressee else f.requester end
    from public.friendships f
    where p_scope = 'friends' and f.status = 'accepted' and (f.requester = me or f.addressee = me)
  ),
  rigs as (
    select d.user_id as owner, d.device_type as kind,
      greatest(s.updated_at, d.profiles_updated_at) as synced_at,
      s.total_cycles::bigint as now_cycles, s.total_seconds as now_seconds,
      case
        when window_start is null then null
        -- Kept for this very window.
        when p_window = 'weekly' and b.week_start = window_start
          then array[b.week_cycles, b.week_seconds]
        when p_window = 'monthly' and b.month_start = window_start
          then array[b.month_cycles, b.month_seconds]
        -- No snapshot written since the window began: the latest one is the last before it.
        when b.last_day < window_start then array[b.last_cycles, b.last_seconds]
        else private.rig_window_base(d.id, window_start)
      end as base
    from members m
    join public.devices d on d.user_id = m.id
    join public.device_stats s on s.device_id = d.id
    left join private.rig_window_bases b on b.device_id = d.id
  ),
  counted as (
    select r.owner, r.kind, r.synced_at,
      case when window_start is null then r.now_cycles
        else coalesce(greatest(r.now_cycles - r.base[1], 0), 0) end as rig_cycles,
      case when window_start is null then r.now_seconds
        else coalesce(greatest(r.now_seconds - r.base[2], 0), 0) end as rig_seconds
    from rigs r
  ),
  totals as (
    select c.owner,
      sum(c.rig_cycles)::bigint as total_cycles,
      sum(c.rig_seconds)::bigint as total_seconds,
      max(c.synced_at) as last_sync
    from counted c
    group by c.owner
    order by 2 desc, 3 desc, c.owner
    limit greatest(1, least(coalesce(p_limit, 100), 1000))
  )
  select t.owner, private.public_name(t.owner), t.total_cycles, t.total_seconds, t.owner = me,
    array_agg(c.kind order by c.rig_cycles desc, c.kind),
    jsonb_agg(jsonb_build_object('type', c.kind, 'cycles', c.rig_cycles, 'seconds', c.rig_seconds)
      order by c.rig_cycles desc, c.kind),
    case
      when t.last_sync >= now() - interval '7 days' then 'fresh'
      when t.last_sync >= now() - interval '30 days' then 'aging'
      else 'stale'
    end
  from totals t
  join counted c on c.owner = t.owner
  group by t.owner, t.total_cycles, t.total_seconds, t.last_sync
  order by t.total_cycles desc, t.total_seconds desc, t.owner;
end
$$;

revoke all on function public.get_leaderboard(text, text, integer) from public, anon;
revoke all on all functions in schema private from public;
