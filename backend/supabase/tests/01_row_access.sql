-- Row access on every table: each user reads and changes only their own rows, anon nothing, and
-- a friend sees another user's rigs only through list_friend_devices as the privacy switches
-- allow.
begin;
select plan(96);

select tests.create_member('alice') as alice \gset
select tests.create_member('bob') as bob \gset
select tests.create_member('carol') as carol \gset
select tests.fill_account(:'alice') as alice_rig \gset
select tests.fill_account(:'bob') as bob_rig \gset
select tests.befriend(:'alice', :'bob');

-- Every table of the schema has row-level security on, and every one is checked below.
select is(
  (select count(*) from pg_tables where schemaname = 'public' and not rowsecurity),
  0::bigint, 'row-level security is on for every table');
select set_eq(
  'select tablename::text from pg_tables where schemaname = ''public''',
  'select table_name from tests.row_owners',
  'every table has its row-access checks');

-- Each user sees exactly their own rows (the friendship row is shared by both).
select tests.act_as(:'alice');
select is(tests.visible_foreign_rows(table_name, owner), 0::bigint, 'alice sees no foreign rows of ' || table_name)
from tests.row_owners;
select cmp_ok(tests.visible_rows(table_name), '>=', 1::bigint, 'alice sees her rows of ' || table_name)
from tests.row_owners;
reset role;

select tests.act_as(:'bob');
select is(tests.visible_foreign_rows(table_name, owner), 0::bigint, 'bob sees no foreign rows of ' || table_name)
from tests.row_owners;
reset role;

select tests.act_as(:'carol');
select is(tests.visible_rows(table_name), case table_name when 'profiles' then 1::bigint else 0::bigint end,
  'carol, who owns nothing but her profile, sees nothing else of ' || table_name)
from tests.row_owners;
reset role;

select tests.act_as_anon();
select throws_ok(format('select count(*) from public.%I', table_name), '42501', null,
  'anon may not read ' || table_name)
from tests.row_owners;
reset role;

-- Bob cannot change, delete or create Alice's rows.
select tests.act_as(:'bob');
update public.devices set nickname = 'mine now' where id = :'alice_rig';
update public.device_stats set total_cycles = 0 where device_id = :'alice_rig';
update public.app_settings set auto_connect = false where user_id = :'alice';
update public.name_requests set requested_name = 'Stolen' where user_id = :'alice';
update public.profiles set show_on_global = true where id = :'alice';
delete from public.devices where id = :'alice_rig';
delete from public.app_settings where user_id = :'alice';
delete from public.device_profile_names where device_id = :'alice_rig';
select throws_ok(
  format('insert into public.devices (user_id, device_type) values (%L, ''switch2'')', :'alice'),
  '42501', null, 'bob cannot register a rig for alice');
select throws_ok(
  format('insert into public.device_stats (device_id, total_cycles, total_seconds) values (%L, 1, 1)
          on conflict (device_id) do update set total_cycles = 1', :'alice_rig'),
  '42501', null, 'bob cannot write counters of alice''s rig');
select throws_ok(
  format('insert into public.app_settings (user_id) values (%L)', :'carol'),
  '42501', null, 'bob cannot create settings for carol');
select throws_ok(
  format('select public.set_profile_name(%L, 2, ''Evil'')', :'alice_rig'),
  'P0001', null, 'bob cannot name profiles of alice''s rig');
select throws_ok(
  format('select public.repair_device_stats(%L, 0, 0, 0, 0, null, null, null)', :'alice_rig'),
  'P0001', null, 'bob cannot repair the counters of alice''s rig');
reset role;

select is((select nickname from public.devices where id = :'alice_rig'), null, 'alice''s rig keeps its name');
select is((select total_cycles from public.device_stats where device_id = :'alice_rig'), 10, 'alice''s counters are unchanged');
select is((select auto_connect from public.app_settings where user_id = :'alice'), true, 'alice''s settings are unchanged');
select is((select count(*) from public.device_profile_names where device_id = :'alice_rig'), 1::bigint, 'alice''s profile names remain');
select is((select requested_name from public.name_requests where user_id = :'alice'), 'Name ' || left(:'alice', 4), 'alice''s name request is unchanged');
select is((select show_on_global from public.profiles where id = :'alice'), false, 'alice''s privacy is unchanged');

-- Alice changes her own rows.
select tests.act_as(:'alice');
update public.devices set nickname = 'Desk rig' where id = :'alice_rig';
select is((select nickname from public.devices where id = :'alice_rig'), 'Desk rig', 'alice renames her rig');
select lives_ok(
  format('insert into public.device_stats (device_id, total_cycles, total_seconds) values (%L, 12, 700)
          on conflict (device_id) do update set total_cycles = excluded.total_cycles, total_seconds = excluded.total_seconds',
    :'alice_rig'),
  'alice upserts her counters');
select is((select total_cycles from public.device_stats where device_id = :'alice_rig'), 12, 'alice''s counters changed');

-- The backend's own columns of profiles are not the user's to write.
select throws_ok(
  format('update public.profiles set display_name = ''Queen'' where id = %L', :'alice'),
  '42501', null, 'a user cannot set their display name without review');
select throws_ok(
  format('update public.profiles set friend_code = ''AAAAAAAA'' where id = %L', :'alice'),
  '42501', null, 'a user cannot choose their friend code');
select lives_ok(
  format('update public.profiles set show_on_global = true, publish_profiles = true where id = %L', :'alice'),
  'a user changes their privacy switches');

-- A name request written by its user is always pending, even when it says otherwise.
select lives_ok(
  format('insert into public.name_requests (user_id, requested_name, status) values (%L, ''Alice'', ''approved'')
          on conflict (user_id) do update set requested_name = excluded.requested_name, status = excluded.status',
    :'alice'),
  'alice re-requests a name');
select is((select status from public.name_requests where user_id = :'alice'), 'pending', 'her request waits for review');
select throws_ok(
  format('select public.approve_name_request(%L, ''Alice'')', :'alice'),
  '42501', null, 'a user cannot approve names');
select throws_ok(
  format('insert into public.name_requests (user_id, requested_name) values (%L, ''Bad!'')
          on conflict (user_id) do update set requested_name = excluded.requested_name', :'alice'),
  '23514', null, 'a name with other characters is refused');
reset role;

-- The maintainer reviews through the service role.
select tests.act_as_service();
select lives_ok(format('select public.approve_name_request(%L, ''Alice'')', :'alice'), 'the service role approves a name');
select throws_ok(
  format('select public.reject_name_request(%L, ''Carol'', ''no'')', :'carol'),
  'P0001', null, 'rejecting needs a pending request');
reset role;
select is((select display_name from public.profiles where id = :'alice'), 'Alice', 'the approved name is the display name');
select is((select status from public.name_requests where user_id = :'alice'), 'approved', 'the request reads approved');

-- Friends: only through list_friend_devices, as the owner's switches allow. Bob publishes his
-- profiles and their names but not his rig's name.
update public.devices set nickname = 'Bob''s secret rig', share_code = 'CODE' where id = :'bob_rig';
update public.profiles set publish_profiles = true, show_profile_names = true, show_device_names = false where id = :'bob';

select tests.act_as(:'alice');
select is(tests.visible_foreign_rows('devices', 'user_id'), 0::bigint, 'a friend cannot read the rigs table of another');
select results_eq(
  'select owner_id, device_id, nickname, share_code, total_cycles, total_seconds, profile_names from public.list_friend_devices()',
  format('values (%L::uuid, %L::uuid, null::text, ''CODE''::text, 10, 600::bigint, ''["Morning", null, null, null, null]''::jsonb)', :'bob', :'bob_rig'),
  'a friend sees the published rig with profile names and without the rig''s name');
reset role;

update public.profiles set show_device_names = true, show_profile_names = false where id = :'bob';
select tests.act_as(:'alice');
select results_eq(
  'select nickname, profile_names from public.list_friend_devices()',
  $$values ('Bob''s secret rig'::text, null::jsonb)$$,
  'with names of rigs shown and profile names hidden');
reset role;

update public.profiles set publish_profiles = false where id = :'bob';
select tests.act_as(:'alice');
select is_empty('select * from public.list_friend_devices()', 'nothing when the friend does not publish profiles');
reset role;

update public.profiles set publish_profiles = true where id = :'bob';
select tests.act_as(:'carol');
select is_empty('select * from public.list_friend_devices()', 'someone who is not a friend sees nothing');
reset role;

-- Signed-out callers reach no function of the program.
select tests.act_as_anon();
select throws_ok('select public.my_friend_code()', '42501', null, 'anon cannot read a friend code');
select throws_ok('select * from public.list_friend_devices()', '42501', null, 'anon cannot list friends'' rigs');
select throws_ok('select * from public.get_leaderboard()', '42501', null, 'anon cannot read the leaderboard');
select throws_ok('select public.delete_my_account()', '42501', null, 'anon cannot delete accounts');
reset role;

select * from finish();
rollback;
