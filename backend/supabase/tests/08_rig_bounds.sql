-- The rig registry's bounds: rigs per account, counters within a rig's widths, counters that
-- only go up and grow no faster than a rig heats, and repair past those rules; each refused
-- case beside the largest accepted one. Other users' rows stay as they are.
begin;
select plan(36);

select tests.create_member('ola') as ola \gset
select tests.create_member('pia') as pia \gset

-- Registration and matching by either fingerprint.
select tests.act_as(:'ola');
select public.match_device(null, 'dddddddddddddddd', 'switchgo') as by_name \gset
select is((select serial_key from public.devices where id = :'by_name'), null, 'a rig can be registered by its name alone');
select is(public.find_device(null, 'dddddddddddddddd', 'switchgo'), :'by_name'::uuid, 'and is found by it');
select is(public.find_device('s:00000000000000d1', 'dddddddddddddddd', 'switchgo'), :'by_name'::uuid, 'also once its serial is known');
select is(public.match_device('s:00000000000000d1', 'dddddddddddddddd', 'switchgo'), :'by_name'::uuid, 'matching by name fills in the serial');
select is(public.find_device('s:00000000000000d1', null, 'switchgo'), :'by_name'::uuid, 'after which the serial alone finds it');
select is((select count(*) from public.devices), 1::bigint, 'still one row');

-- Twenty rigs per account: the twentieth is accepted, the twenty-first refused.
select count(public.match_device(format('s:%s', lpad(to_hex(n), 16, '0')), null, 'switch2')) as made
from generate_series(1, 18) n \gset
select lives_ok($$select public.match_device('s:00000000000000ff', null, 'switch2')$$, 'a twentieth rig is registered');
select throws_ok($$select public.match_device('s:00000000000000fe', null, 'switch2')$$, '23514',
  'That''s the limit of 20 rigs on one profile. Remove one under Your rigs to add another.', 'a twenty-first is refused');
select throws_ok($$insert into public.devices (device_type) values ('switch2')$$, '23514', null,
  'also when written to the table directly');
select is(public.match_device('s:00000000000000ff', null, 'switch2') is not null, true, 'a rig already registered is still matched');
reset role;
select is((select count(*) from public.devices where user_id = :'ola'), 20::bigint, 'ola has twenty rigs');

-- Counters within the rig's widths.
select tests.act_as(:'ola');
select throws_ok(format('insert into public.device_stats (device_id, total_cycles, total_seconds) values (%L, 65536, 600)', :'by_name'),
  '23514', 'Those counters are larger than a rig can hold.', 'cycles past 16 bits are refused');
select throws_ok(format('insert into public.device_stats (device_id, total_cycles, total_seconds, charge_cycles) values (%L, 10, 600, 65536)', :'by_name'),
  '23514', null, 'charge cycles past 16 bits are refused');
select throws_ok(format('insert into public.device_stats (device_id, total_cycles, total_seconds, most_in_day) values (%L, 10, 600, 11)', :'by_name'),
  '23514', null, 'a best day above the total is refused');
select throws_ok(format('insert into public.device_stats (device_id, total_cycles, total_seconds) values (%L, 10, 6001)', :'by_name'),
  '23514', null, 'more than 600 s per cycle is refused');
select throws_ok(format('insert into public.device_stats (device_id, total_cycles, total_seconds) values (%L, 0, 1)', :'by_name'),
  '23514', null, 'heating time without a cycle is refused');
select lives_ok(format('insert into public.device_stats (device_id, total_cycles, total_seconds, most_in_day, charge_cycles) values (%L, 65535, 39321000, 65535, 65535)', :'by_name'),
  'the largest counters a rig holds are accepted');
reset role;

-- From here the row holds 100 cycles and 10000 s, last changed 100 s ago.
set local session_replication_role = replica;
update public.device_stats set total_cycles = 100, most_in_day = 5, charge_cycles = 3,
  total_seconds = 10000, updated_at = now() - interval '100 seconds' where device_id = :'by_name';
reset session_replication_role;

select tests.act_as(:'ola');
select throws_ok(format('update public.device_stats set total_cycles = 99 where device_id = %L', :'by_name'),
  '23514', 'A rig''s counters only go up. If this rig was reset or replaced, press Fix stats under Your rigs.', 'cycles do not go down');
select throws_ok(format('update public.device_stats set total_seconds = 9999 where device_id = %L', :'by_name'),
  '23514', null, 'heating time does not go down');
select throws_ok(format('update public.device_stats set charge_cycles = 2 where device_id = %L', :'by_name'),
  '23514', null, 'charge cycles do not go down');
select throws_ok(format('update public.device_stats set most_in_day = 4 where device_id = %L', :'by_name'),
  '23514', null, 'the best day does not go down');
select throws_ok(format('update public.device_stats set total_cycles = 116 where device_id = %L', :'by_name'),
  '23514', 'Those counters grow faster than a rig can heat.', '16 cycles in 100 s are refused');
select throws_ok(format('update public.device_stats set total_seconds = 10701 where device_id = %L', :'by_name'),
  '23514', null, '701 s of heating in 100 s are refused');
select lives_ok(format('insert into public.device_stats (device_id, total_cycles, total_seconds) values (%L, 115, 10700) on conflict (device_id) do update set total_cycles = excluded.total_cycles, total_seconds = excluded.total_seconds', :'by_name'),
  '15 cycles and 700 s in 100 s are accepted, as the program upserts them');
select throws_ok(format('update public.device_stats set total_cycles = 121 where device_id = %L', :'by_name'),
  '23514', null, 'the next change counts from the last one');
select lives_ok(format('update public.device_stats set total_cycles = 120 where device_id = %L', :'by_name'),
  'five more cycles at once are accepted');

-- Fix stats: the rig's own counters, even lower ones, replace the stored ones.
select lives_ok(format('select public.repair_device_stats(%L, 40, 4, 1, 2000, 480, 161, 30)', :'by_name'), 'repair may lower the counters');
reset role;
select results_eq(format('select total_cycles, most_in_day, charge_cycles, total_seconds from public.device_stats where device_id = %L', :'by_name'),
  $$values (40, 4, 1, 2000::bigint)$$, 'the repaired counters are stored');
select tests.act_as(:'ola');
select throws_ok(format('select public.repair_device_stats(%L, 65536, 4, 1, 2000, 480, 161, 30)', :'by_name'),
  '23514', null, 'repair stays within the rig''s widths');
reset role;

-- Pia's calls leave Ola's rows alone.
select tests.act_as(:'pia');
select is(public.find_device('s:00000000000000d1', 'dddddddddddddddd', 'switchgo'), null, 'pia does not find ola''s rig');
select throws_ok(format('select public.repair_device_stats(%L, 1, 0, 0, 1, null, null, null)', :'by_name'),
  'P0001', 'That rig is not on your profile.', 'pia cannot repair ola''s rig, with a client error');
select throws_ok(format('insert into public.device_stats (device_id, total_cycles, total_seconds) values (%L, 1, 1) on conflict (device_id) do update set total_cycles = 1', :'by_name'),
  '42501', null, 'pia cannot write ola''s counters');
delete from public.device_stats where device_id = :'by_name';
select isnt(public.match_device('s:00000000000000d1', 'dddddddddddddddd', 'switchgo'), :'by_name'::uuid, 'pia registers the same rig as her own');
reset role;
select results_eq(format('select total_cycles, total_seconds from public.device_stats where device_id = %L', :'by_name'),
  $$values (40, 2000::bigint)$$, 'ola''s counters are unchanged');
select is((select count(*) from public.devices where user_id = :'ola'), 20::bigint, 'ola still has twenty rigs');

select tests.act_as(:'ola');
delete from public.device_stats where device_id = :'by_name';
reset role;
select is((select count(*) from public.device_stats where device_id = :'by_name'), 1::bigint, 'counters cannot be deleted to start over');

select * from finish();
rollback;
