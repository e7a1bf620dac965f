-- The rig registry: finding and registering rigs by fingerprints, repairing counters, and
-- profile names.
begin;
select plan(22);

select tests.create_member('gus') as gus \gset
select tests.create_member('hana') as hana \gset

select tests.act_as(:'gus');
select is(public.find_device('s:0000000000000001', 'aaaaaaaaaaaaaaaa', 'switch2'), null, 'an unknown rig is not found');
select is((select count(*) from public.devices), 0::bigint, 'finding registers nothing');
select public.match_device('s:0000000000000001', 'aaaaaaaaaaaaaaaa', 'switch2') as rig \gset
select isnt(:'rig'::uuid, null::uuid, 'matching registers the rig');
select is(public.match_device('s:0000000000000001', 'aaaaaaaaaaaaaaaa', 'switch2'), :'rig'::uuid, 'a second match gives the same rig');
select is(public.match_device('s:0000000000000001', 'bbbbbbbbbbbbbbbb', 'switch2'), :'rig'::uuid, 'a renamed rig is found by its serial');
select is((select name_key from public.devices where id = :'rig'), 'bbbbbbbbbbbbbbbb', 'and its name fingerprint follows');
select is(public.find_device('s:0000000000000001', 'bbbbbbbbbbbbbbbb', 'switchgo'), null, 'the same serial on the other model is another rig');
select is(public.find_device('s:0000000000000002', 'bbbbbbbbbbbbbbbb', 'switch2'), null, 'another serial with the same name is another rig');
select throws_ok('select public.match_device(null, null, ''switch2'')', '22023', null, 'a rig without fingerprints is refused');
select throws_ok('select public.match_device(''s:0000000000000009'', null, ''toaster'')', '23514', null, 'an unknown model is refused');
reset role;

-- A rig registered without a serial fingerprint is found by its name and gets the serial.
insert into public.devices (user_id, device_type, name_key) values (:'gus', 'switchgo', 'cccccccccccccccc') returning id as old_rig \gset
select tests.act_as(:'gus');
select is(public.match_device('s:0000000000000003', 'cccccccccccccccc', 'switchgo'), :'old_rig'::uuid, 'an older registration is found by name');
select is((select serial_key from public.devices where id = :'old_rig'), 's:0000000000000003', 'and keeps the serial from now on');
reset role;

-- Another user's registration of the same rig is theirs alone.
select tests.act_as(:'hana');
select is(public.find_device('s:0000000000000001', 'bbbbbbbbbbbbbbbb', 'switch2'), null, 'hana does not find gus''s rig');
select isnt(public.match_device('s:0000000000000001', 'bbbbbbbbbbbbbbbb', 'switch2'), :'rig'::uuid, 'hana registers her own entry');
reset role;

-- Repair replaces the counters and starts the rig's history over.
insert into public.device_stats (device_id, total_cycles, total_seconds) values (:'rig', 50, 3000);
insert into public.device_stats_daily values (:'rig', current_date - 40, 10, 100, 20, 200);
select tests.act_as(:'gus');
select lives_ok(format('select public.repair_device_stats(%L, 42, 3, 7, 2500, 480, 2, 30)', :'rig'), 'gus repairs his counters');
select results_eq(
  format('select total_cycles, most_in_day, charge_cycles, total_seconds, fav_temp, fav_profile, fav_hold from public.device_stats where device_id = %L', :'rig'),
  $$values (42, 3, 7, 2500::bigint, 480, 2, 30)$$, 'the counters are the given ones');
select results_eq(
  format('select first_cycles, cycles from public.device_stats_daily where device_id = %L', :'rig'),
  $$values (42, 42)$$, 'the history starts again from them');
reset role;

-- Profile names: the program's clean-up rules apply again here.
select tests.act_as(:'gus');
select is(
  public.set_profile_name(:'rig', 1, E'  a\u202Eb\tc  d  '),
  'ab c d', 'control and direction characters go, white space collapses');
select is(public.set_profile_name(:'rig', 2, repeat(U&'\+01F525', 25)), repeat(U&'\+01F525', 20), 'at most 20 characters, counted as code points');
select is(public.set_profile_name(:'rig', 1, '   '), null, 'an empty name clears the slot');
select results_eq(format('select slot::integer from public.device_profile_names where device_id = %L', :'rig'),
  $$values (2)$$, 'only the named slot has a row');
select throws_ok(format('select public.set_profile_name(%L, 6, ''x'')', :'rig'), '22023', null, 'slots are 1 to 5');
reset role;

select * from finish();
rollback;
