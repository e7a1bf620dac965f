-- Display-name review decides exactly the name the maintainer read; failed friend-code lookups
-- are limited per account; names friends see are clean whichever path wrote them; pending
-- friendships show no rigs and no friends board.
begin;
select plan(26);

select tests.create_member('nia') as nia \gset
select tests.create_member('oto') as oto \gset
select tests.create_member('pim') as pim \gset
select friend_code as nia_code from public.profiles where id = :'nia' \gset

-- Nia asks for "Nia", the maintainer reads it, Nia switches to "Boss" before the approval.
select tests.act_as(:'nia');
insert into public.name_requests (user_id, requested_name) values (:'nia', 'Nia');
update public.name_requests set requested_name = 'Boss' where user_id = :'nia';
reset role;
select tests.act_as_service();
select throws_ok(format('select public.approve_name_request(%L, ''Nia'')', :'nia'), 'P0001', null,
  'approving the name read fails once the request says another');
reset role;
select is((select display_name from public.profiles where id = :'nia'), null, 'no name was approved');
select is((select status from public.name_requests where user_id = :'nia'), 'pending', 'the new request still waits');
select tests.act_as_service();
select throws_ok(format('select public.reject_name_request(%L, ''Nia'', ''no'')', :'nia'), 'P0001', null,
  'nor can the old name be rejected in its place');
select is(public.approve_name_request(:'nia', 'Boss'), 'Boss', 'approving the current name works and answers it');
select throws_ok(format('select public.approve_name_request(%L, ''Boss'')', :'nia'), 'P0001', null,
  'a reviewed request is not approved twice');
reset role;
select is((select display_name from public.profiles where id = :'nia'), 'Boss', 'the approved name is the display name');

select tests.act_as(:'oto');
insert into public.name_requests (user_id, requested_name) values (:'oto', 'Oto');
reset role;
select tests.act_as_service();
select is(public.reject_name_request(:'oto', 'Oto', '  '), 'Oto', 'a rejection names its request too');
reset role;
select results_eq(format('select status, reject_reason from public.name_requests where user_id = %L', :'oto'),
  $$values ('rejected'::text, null::text)$$, 'rejected without a reason');

-- Friend-code lookups: ten misses in an hour, then every lookup waits.
select tests.act_as(:'oto');
select is(
  (select count(*) from generate_series(1, 10) g, lateral public.request_friend('ZZZZZZZ' || g % 2) r
   where r.status = 'not_found'),
  10::bigint, 'ten unknown codes answer not_found');
select throws_ok('select * from public.request_friend(''ZZZZZZZZ'')', 'PT429',
  'Too many codes that matched nobody. Try again in an hour.', 'the eleventh lookup is refused');
select throws_ok(format('select * from public.request_friend(%L)', :'nia_code'), 'PT429', null,
  'also for a code that exists');
reset role;
select tests.act_as(:'pim');
select lives_ok(format('select * from public.request_friend(%L)', :'nia_code'), 'the limit is per account');
reset role;
update private.friend_code_misses set missed_at = now() - interval '61 minutes' where user_id = :'oto';
select tests.act_as(:'oto');
select results_eq(format('select other_id, status from public.request_friend(%L)', :'nia_code'),
  format('values (%L::uuid, ''pending''::text)', :'nia'), 'misses older than an hour no longer count');
reset role;

-- Names: a nickname, profile names and a display name written straight into the tables.
update public.profiles set publish_profiles = true, show_device_names = true, show_profile_names = true
where id = :'nia';
insert into public.devices (user_id, device_type, nickname, share_code)
values (:'nia', 'switch2', E'Big\u202E\tRig\u0007', 'CODE') returning id as nia_rig \gset
select tests.act_as(:'nia');
insert into public.device_profile_names (device_id, slot, name) values (:'nia_rig', 1, E'a\u2066b\u0085c');
update public.devices set nickname = E'\u0001Night  \u202Arig' where id = :'nia_rig';
reset role;
update public.profiles set display_name = E'Bo\u202Ess\t1' where id = :'nia';
select is((select display_name from public.profiles where id = :'nia'), 'Boss 1', 'the display name is cleaned');
select throws_ok(
  format('insert into public.device_profile_names (device_id, slot, name) values (%L, 2, E''\u202E\u0007'')', :'nia_rig'),
  '23514', null, 'a profile name of nothing but such characters is refused');

-- Oto asked Nia (pending); Pim asked Nia and Nia accepted.
select tests.act_as(:'nia');
select lives_ok(format('select public.accept_friend(%L)', :'pim'), 'nia accepts pim');
reset role;
select tests.act_as(:'pim');
select results_eq('select owner_name, nickname, profile_names from public.list_friend_devices()',
  $$values ('Boss 1'::text, 'Night rig'::text, '["ab c", null, null, null, null]'::jsonb)$$,
  'a friend sees clean names');
reset role;
select tests.act_as(:'oto');
select is_empty('select * from public.list_friend_devices()', 'a pending request shows no rigs');
reset role;
select tests.act_as(:'nia');
select is_empty(format('select * from public.list_friend_devices() where owner_id = %L', :'oto'),
  'nor to the one asked');
reset role;

insert into public.device_stats (device_id, total_cycles, total_seconds) values (:'nia_rig', 5, 50);
insert into public.devices (user_id, device_type) values (:'oto', 'switchgo') returning id as oto_rig \gset
insert into public.device_stats (device_id, total_cycles, total_seconds) values (:'oto_rig', 9, 90);
select tests.act_as(:'oto');
select results_eq('select user_id from public.get_leaderboard(''lifetime'', ''friends'', 100)',
  format('values (%L::uuid)', :'oto'), 'the friends board leaves a pending request out');
reset role;
select tests.act_as(:'nia');
select results_eq('select user_id, name from public.get_leaderboard(''weekly'', ''friends'', 100)',
  format('values (%L::uuid, ''Boss 1''::text)', :'nia'), 'from both sides');
reset role;
select tests.act_as(:'pim');
select results_eq('select user_id from public.get_leaderboard(''monthly'', ''friends'', 100)',
  format('values (%L::uuid)', :'nia'), 'an accepted friend is on it');
reset role;

-- The window's starting counters kept per rig answer as the snapshots do: when kept for this
-- window, after the window rolled on with no snapshot since, and when nothing is kept.
insert into public.device_stats_daily values (:'nia_rig', date_trunc('month', now() at time zone 'utc')::date - 40, 1, 10, 2, 20);
update public.device_stats set total_cycles = 7, total_seconds = 70 where device_id = :'nia_rig';
select tests.act_as(:'pim');
select results_eq('select cycles, seconds from public.get_leaderboard(''weekly'', ''friends'', 100)',
  $$values (5::bigint, 50::bigint)$$, 'kept starting counters: a rig counts from its last snapshot before the window');
reset role;
update private.rig_window_bases set week_start = week_start - 7, last_day = last_day - 40, last_cycles = 3, last_seconds = 30
where device_id = :'nia_rig';
select tests.act_as(:'pim');
select results_eq('select cycles, seconds from public.get_leaderboard(''weekly'', ''friends'', 100)',
  $$values (4::bigint, 40::bigint)$$, 'a window rolled on without snapshots counts from the latest snapshot');
reset role;
delete from private.rig_window_bases where device_id = :'nia_rig';
select tests.act_as(:'pim');
select results_eq('select cycles, seconds from public.get_leaderboard(''monthly'', ''friends'', 100)',
  $$values (5::bigint, 50::bigint)$$, 'with nothing kept the snapshots are read');
reset role;

select * from finish();
rollback;
