-- Leaderboards: users ranked by heating cycles (then heating time) over all time, the current
-- UTC month or the current UTC week (from Monday), among those who show themselves on the global
-- board or among the caller and the caller's friends.
--
-- All time counts each rig's uploaded counters. A window counts, per rig, the growth of its
-- counters since the window began: from the rig's last daily snapshot before the window, or,
-- for a rig first seen inside the window, from its first snapshot. A rig's earlier history (a
-- rig bought second hand) never counts, and falling counters count as nothing.

create function public.get_leaderboard(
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
    select p.id
    from public.profiles p
    where (p_scope = 'global' and p.show_on_global)
      or (p_scope = 'friends' and (p.id = me or exists (
        select 1 from public.friendships f
        where f.status = 'accepted'
          and ((f.requester = me and f.addressee = p.id) or (f.addressee = me and f.requester = p.id))
      )))
  ),
  rigs as (
    select d.user_id as owner, d.device_type as kind,
      greatest(s.updated_at, d.profiles_updated_at) as synced_at,
      case when window_start is null then s.total_cycles::bigint
        else coalesce(greatest(s.total_cycles - b.base_cycles, 0), 0)::bigint end as rig_cycles,
      case when window_start is null then s.total_seconds
        else coalesce(greatest(s.total_seconds - b.base_seconds, 0), 0)::bigint end as rig_seconds
    from members m
    join public.devices d on d.user_id = m.id
    join public.device_stats s on s.device_id = d.id
    left join lateral (
      select x.base_cycles, x.base_seconds
      from (
        (select 0 as rank, sd.cycles as base_cycles, sd.seconds as base_seconds
         from public.device_stats_daily sd
         where sd.device_id = d.id and sd.day < window_start
         order by sd.day desc limit 1)
        union all
        (select 1, sd.first_cycles, sd.first_seconds
         from public.device_stats_daily sd
         where sd.device_id = d.id and sd.day >= window_start
         order by sd.day limit 1)
      ) x
      order by x.rank
      limit 1
    ) b on window_start is not null
  ),
  totals as (
    select r.owner,
      sum(r.rig_cycles)::bigint as total_cycles,
      sum(r.rig_seconds)::bigint as total_seconds,
      array_agg(r.kind order by r.rig_cycles desc, r.kind) as kinds,
      jsonb_agg(jsonb_build_object('type', r.kind, 'cycles', r.rig_cycles, 'seconds', r.rig_seconds)
        order by r.rig_cycles desc, r.kind) as per_rig,
      max(r.synced_at) as last_sync
    from rigs r
    group by r.owner
  )
  select t.owner, private.public_name(t.owner), t.total_cycles, t.total_seconds, t.owner = me,
    t.kinds, t.per_rig,
    case
      when t.last_sync >= now() - interval '7 days' then 'fresh'
      when t.last_sync >= now() - interval '30 days' then 'aging'
      else 'stale'
    end
  from totals t
  order by t.total_cycles desc, t.total_seconds desc, t.owner
  limit greatest(1, least(coalesce(p_limit, 100), 1000));
end
$$;

revoke all on function public.get_leaderboard(text, text, integer) from public, anon;
