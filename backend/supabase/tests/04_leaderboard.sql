-- Leaderboards: all time from the uploaded counters; this month and this week from the daily
-- snapshots (a rig counts from its first snapshot, falling counters count as nothing); global
-- and friends scopes; freshness.
begin;
select plan(15);

-- The window starts, and a day before both and a day between them.
select date_trunc('week', now() at time zone 'utc')::date as week_start,
       date_trunc('month', now() at time zone 'utc')::date as month_start \gset
select least(:'week_start'::date, :'month_start'::date) - 3 as before_both,
       greatest(:'week_start'::date, :'month_start'::date) - 1 as between_starts \gset

select tests.create_member('ivy') as ivy \gset
select tests.create_member('jon') as jon \gset
select tests.create_member('kim') as kim \gset
select tests.create_member('lee') as lee \gset
select 'Anonymous #' || anon_number as jon_name from public.profiles where id = :'jon' \gset
update public.profiles set show_on_global = true where id in (:'ivy', :'jon', :'lee');
update public.profiles set display_name = 'Ivy' where id = :'ivy';
select tests.befriend(:'ivy', :'kim');

-- Ivy's Switch 2, uploaded for weeks: 100 cycles before both windows, 120 between their
-- starts, 130 now.
insert into public.devices (user_id, device_type) values (:'ivy', 'switch2') returning id as ivy_old \gset
insert into public.device_stats (device_id, total_cycles, total_seconds) values (:'ivy_old', 130, 1300);
insert into public.device_stats_daily values
  (:'ivy_old', :'before_both', 90, 900, 100, 1000),
  (:'ivy_old', :'between_starts', 110, 1100, 120, 1200);
-- Ivy's second-hand Switch Go, first uploaded today with 500 cycles of its former owner's, now 520.
insert into public.devices (user_id, device_type) values (:'ivy', 'switchgo') returning id as ivy_new \gset
insert into public.device_stats (device_id, total_cycles, total_seconds) values (:'ivy_new', 500, 5000);
update public.device_stats set total_cycles = 520, total_seconds = 5100 where device_id = :'ivy_new';

-- Jon: 600 cycles long ago, and his counters have since fallen to 560 (a reset rig).
insert into public.devices (user_id, device_type) values (:'jon', 'switch2') returning id as jon_rig \gset
insert into public.device_stats (device_id, total_cycles, total_seconds) values (:'jon_rig', 560, 9000);
insert into public.device_stats_daily values (:'jon_rig', :'before_both', 600, 9500, 600, 9500);

-- Kim hides from the global board; she is Ivy's friend. Lee has no rig.
insert into public.devices (user_id, device_type) values (:'kim', 'switchgo') returning id as kim_rig \gset
insert into public.device_stats (device_id, total_cycles, total_seconds) values (:'kim_rig', 5, 50);

-- Growth of Ivy's old rig in a window starting at s: from the 120 between the starts when that
-- snapshot is before s, else from the 100 before both.
select 130 - case when :'between_starts'::date < :'week_start'::date then 120 else 100 end as ivy_week,
       130 - case when :'between_starts'::date < :'month_start'::date then 120 else 100 end as ivy_month \gset

select tests.act_as(:'ivy');
select results_eq(
  'select device_types from public.get_leaderboard(''lifetime'', ''global'', 100)',
  $$values ('{switchgo,switch2}'::text[]), ('{switch2}')$$,
  'each entry lists its rigs'' models, busiest first');
select results_eq(
  'select user_id, cycles, seconds, is_me from public.get_leaderboard(''lifetime'', ''global'', 100)',
  format('values (%L::uuid, 650::bigint, 6400::bigint, true), (%L::uuid, 560::bigint, 9000::bigint, false)', :'ivy', :'jon'),
  'all time ranks by the uploaded counters; hidden users and users without rigs are left out');
select results_eq(
  'select user_id, cycles, seconds from public.get_leaderboard(''weekly'', ''global'', 100)',
  format('values (%L::uuid, %s::bigint, %s::bigint), (%L::uuid, 0::bigint, 0::bigint)',
    :'ivy', :ivy_week + 20, (:ivy_week) * 10 + 100, :'jon'),
  'this week: growth since the last snapshot before the week, the new rig from its first snapshot, falling counters as 0');
select results_eq(
  'select user_id, cycles, seconds from public.get_leaderboard(''monthly'', ''global'', 100)',
  format('values (%L::uuid, %s::bigint, %s::bigint), (%L::uuid, 0::bigint, 0::bigint)',
    :'ivy', :ivy_month + 20, (:ivy_month) * 10 + 100, :'jon'),
  'this month counts the same way from the month''s start');
select is(
  (select devices from public.get_leaderboard('weekly', 'global', 100) where is_me),
  format('[{"type": "switchgo", "cycles": 20, "seconds": 100}, {"type": "switch2", "cycles": %s, "seconds": %s}]',
    :ivy_week, (:ivy_week) * 10)::jsonb,
  'each rig is listed with its own numbers');
select results_eq(
  'select name from public.get_leaderboard(''lifetime'', ''global'', 100)',
  format('values (''Ivy''::text), (%L::text)', :'jon_name'),
  'names are the approved name or "Anonymous #" and the number');
select is((select count(*) from public.get_leaderboard('lifetime', 'global', 1)), 1::bigint, 'the limit is applied');
select results_eq(
  'select user_id from public.get_leaderboard(''lifetime'', ''friends'', 100)',
  format('values (%L::uuid), (%L::uuid)', :'ivy', :'kim'),
  'the friends board holds the caller and her friends, also those hidden from the global board');
select throws_ok('select * from public.get_leaderboard(''daily'', ''global'', 10)', '22023', null, 'an unknown window is refused');
select throws_ok('select * from public.get_leaderboard(''lifetime'', ''town'', 10)', '22023', null, 'an unknown scope is refused');
reset role;

select tests.act_as(:'kim');
select results_eq(
  'select user_id, is_me from public.get_leaderboard(''lifetime'', ''friends'', 100)',
  format('values (%L::uuid, false), (%L::uuid, true)', :'ivy', :'kim'),
  'the friends board works from both sides');
reset role;

-- Freshness follows the latest upload of any of the user's rigs.
set local session_replication_role = replica;
update public.device_stats set updated_at = now() - interval '10 days' where device_id in (:'ivy_old', :'ivy_new');
update public.device_stats set updated_at = now() - interval '40 days' where device_id = :'jon_rig';
update public.device_stats set updated_at = now() - interval '1 day' where device_id = :'kim_rig';
reset session_replication_role;
update public.devices set profiles_updated_at = now() - interval '8 days' where id = :'ivy_old';

select tests.act_as(:'ivy');
select is((select freshness from public.get_leaderboard() where user_id = :'ivy'), 'aging', 'last upload 8 days ago: aging');
select is((select freshness from public.get_leaderboard() where user_id = :'jon'), 'stale', 'last upload 40 days ago: stale');
select is((select freshness from public.get_leaderboard('lifetime', 'friends') where user_id = :'kim'), 'fresh', 'last upload yesterday: fresh');
reset role;

-- Hiding oneself takes one off the global board at once.
update public.profiles set show_on_global = false where id = :'ivy';
select tests.act_as(:'ivy');
select is((select count(*) from public.get_leaderboard() where is_me), 0::bigint, 'a hidden user is not on the global board');
reset role;

select * from finish();
rollback;
