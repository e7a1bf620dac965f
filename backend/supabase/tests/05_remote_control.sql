-- Remote control: keys, the edge function's service-role functions, claiming and finishing
-- commands, expiry and deletion, the daily call limit, published state and channel.
begin;
select plan(48);

select tests.create_member('mia') as mia \gset
select tests.create_member('ned') as ned \gset
select tests.create_member('ola') as ola \gset
select repeat('a', 64) as fire_hash, repeat('b', 64) as read_hash, repeat('c', 64) as settings_hash \gset

-- Keys.
select tests.act_as(:'mia');
select public.remote_create_key(' Home ', 'fire', :'fire_hash', 'Ab3d') as fire_key \gset
select public.remote_create_key('Overlay', 'read', :'read_hash', 'Xy9z') as read_key \gset
select results_eq(
  'select name, key_hint, scope, last_used_at, revoked_at from public.remote_api_keys order by created_at, name',
  $$values ('Home'::text, 'Ab3d'::text, 'fire'::text, null::timestamptz, null::timestamptz),
           ('Overlay', 'Xy9z', 'read', null, null)$$,
  'keys are stored with their trimmed name, hint and scope, never the key');
select throws_ok(format('select public.remote_create_key(''X'', ''admin'', %L, ''abcd'')', repeat('d', 64)), '23514', null, 'an unknown scope is refused');
select throws_ok('select public.remote_create_key(''X'', ''read'', ''not-a-digest'', ''abcd'')', '23514', null, 'a digest must be 64 hex digits');
select throws_ok(format('select public.remote_create_key(''   '', ''read'', %L, ''abcd'')', repeat('d', 64)), '23514', null, 'a name of only spaces is refused');
select throws_ok('select * from public.rig_api_key_by_hash(repeat(''a'', 64))', '42501', null, 'users cannot look keys up');
select throws_ok(format('select public.remote_count_call(%L)', :'mia'), '42501', null, 'users cannot count calls');
select throws_ok('select public.remote_expire_commands()', '42501', null, 'users cannot run the clean-up');
reset role;

-- Ten keys at most, revoked ones not counted.
select tests.act_as(:'mia');
select lives_ok(
  $$select public.remote_create_key('k' || i, 'read', md5(i::text) || md5('x' || i), 'abcd') from generate_series(1, 8) i$$,
  'mia makes eight more keys');
select throws_ok(format('select public.remote_create_key(''Eleventh'', ''read'', %L, ''abcd'')', repeat('e', 64)),
  'P0001', 'That''s the limit of 10. Delete one to make another.', 'the eleventh key is refused');
select lives_ok(format('select public.remote_revoke_key(id) from public.remote_api_keys where name = ''k1''', ''), 'mia revokes one');
select lives_ok(format('select public.remote_create_key(''Tenth'', ''settings'', %L, ''abcd'')', :'settings_hash'), 'then another can be made');
reset role;
select tests.act_as(:'ned');
select throws_ok(format('select public.remote_revoke_key(%L)', :'fire_key'), 'P0001', null, 'ned cannot revoke mia''s key');
reset role;

-- The edge function's view of a key.
select tests.act_as_service();
select results_eq(
  format('select key_id, user_id, name, scope, revoked from public.rig_api_key_by_hash(%L)', upper(:'fire_hash')),
  format('values (%L::uuid, %L::uuid, ''Home''::text, ''fire''::text, false)', :'fire_key', :'mia'),
  'a key is found by its digest, in either case');
select is_empty(format('select * from public.rig_api_key_by_hash(%L)', repeat('f', 64)), 'an unknown digest finds nothing');
select throws_ok(format('select public.rig_api_record_command(%L, ''stop'', ''{}'')', :'read_key'), '42501', null, 'a read key cannot send commands');
select public.rig_api_record_command(:'fire_key', 'set_temperature', '{"temp":420}') as command \gset
reset role;

select results_eq(
  format('select user_id, key_name, action, args, status from public.remote_commands where id = %L', :'command'),
  format($$values (%L::uuid, 'Home'::text, 'set_temperature'::text, '{"temp":420}'::jsonb, 'pending'::text)$$, :'mia'),
  'a command is recorded as pending with the key''s name');
select isnt((select last_used_at from public.remote_api_keys where id = :'fire_key'), null, 'the key is marked used');
select is((select count(*) from pg_publication_tables where pubname = 'supabase_realtime' and tablename = 'remote_commands'),
  1::bigint, 'new commands reach the program through the realtime feed');

-- Claiming: only the owner, only once.
select tests.act_as(:'ned');
select is_empty(format('select * from public.remote_claim(%L)', :'command'), 'another user cannot claim it');
reset role;
select tests.act_as(:'mia');
select results_eq(format('select id, action, args, key_name from public.remote_claim(%L)', :'command'),
  format($$values (%L::uuid, 'set_temperature'::text, '{"temp":420}'::jsonb, 'Home'::text)$$, :'command'),
  'the owner claims it');
select is_empty(format('select * from public.remote_claim(%L)', :'command'), 'it cannot be claimed twice');
select lives_ok(format($$select public.remote_finish(%L, true, '{"target_temp":420}', null)$$, :'command'), 'the program finishes it');
select throws_ok(format('select public.remote_finish(%L, false, null, ''late'')', :'command'), 'P0001', null, 'a finished command cannot be finished again');
reset role;

select tests.act_as_service();
select results_eq(format('select status, result, error from public.rig_api_command_outcome(%L)', :'command'),
  $$values ('done'::text, '{"target_temp":420}'::jsonb, null::text)$$, 'the edge function reads the outcome');
select public.rig_api_record_command(:'fire_key', 'start', '{}') as refused \gset
reset role;
select tests.act_as(:'mia');
select lives_ok(format('select * from public.remote_claim(%L)', :'refused'), 'claimed');
select lives_ok(format('select public.remote_finish(%L, false, null, ''No rig connected.'')', :'refused'), 'and refused by the program');
reset role;
select results_eq(format('select status, result, error from public.remote_commands where id = %L', :'refused'),
  $$values ('failed'::text, null::jsonb, 'No rig connected.'::text)$$, 'a refusal is stored with its reason');

-- Expiry: nobody claimed it within 10 seconds.
insert into public.remote_commands (user_id, key_name, action, created_at)
values (:'mia', 'Home', 'stop', now() - interval '11 seconds') returning id as missed \gset
insert into public.remote_commands (user_id, key_name, action, created_at)
values (:'mia', 'Home', 'stop', now() - interval '9 seconds') returning id as recent \gset
insert into public.remote_commands (user_id, key_name, action, status, created_at)
values (:'mia', 'Home', 'stop', 'done', now() - interval '16 minutes') returning id as old \gset
insert into public.remote_commands (user_id, key_name, action, created_at)
values (:'ned', 'Ned''s', 'stop', now() - interval '11 seconds') returning id as ned_missed \gset
select tests.act_as(:'mia');
select is_empty(format('select * from public.remote_claim(%L)', :'missed'), 'a command older than 10 seconds cannot be claimed');
reset role;
select is((select status from public.remote_commands where id = :'missed'), 'expired', 'it reads expired');
select is((select status from public.remote_commands where id = :'recent'), 'pending', 'a younger one is still pending');
select is((select count(*) from public.remote_commands where id = :'old'), 0::bigint, 'commands older than 15 minutes are deleted');
select is((select status from public.remote_commands where id = :'ned_missed'), 'pending', 'the clean-up of a call touches only its user');
select tests.act_as(:'ned');
select lives_ok($$select public.remote_publish_state(false, '{}')$$, 'ned''s program publishes');
reset role;
select is((select status from public.remote_commands where id = :'ned_missed'), 'expired', 'publishing tidies the user''s commands too');
insert into public.remote_commands (user_id, key_name, action, created_at)
values (:'ola', 'Ola''s', 'stop', now() - interval '11 seconds') returning id as ola_missed \gset
select tests.act_as_service();
select lives_ok('select public.remote_expire_commands()', 'the scheduled clean-up runs');
reset role;
select is((select status from public.remote_commands where id = :'ola_missed'), 'expired', 'and covers everyone');

-- The daily call limit: 500 calls per user and UTC day, the 501st refused and not counted.
insert into public.remote_usage (user_id, day, calls)
values (:'mia', to_char(now() at time zone 'utc', 'YYYY-MM-DD'), 498),
       (:'ned', to_char((now() at time zone 'utc') - interval '1 day', 'YYYY-MM-DD'), 500);
select tests.act_as_service();
select results_eq(format('select allowed, calls from public.remote_count_call(%L)', :'mia'), $$values (true, 499)$$, 'call 499 is allowed');
select results_eq(format('select allowed, calls from public.remote_count_call(%L)', :'mia'), $$values (true, 500)$$, 'call 500 is allowed');
select results_eq(format('select allowed, calls from public.remote_count_call(%L)', :'mia'), $$values (false, 500)$$, 'call 501 is refused');
select results_eq(format('select allowed, calls from public.remote_count_call(%L)', :'ned'), $$values (true, 1)$$, 'yesterday''s calls do not count today');
reset role;
select tests.act_as(:'mia');
select results_eq('select calls from public.remote_usage', $$values (500)$$, 'the program reads today''s count');
reset role;

-- Published state and the broadcast channel.
select tests.act_as(:'mia');
select public.my_channel() as channel \gset
select ok(:'channel' ~ '^[0-9a-f]{32}$', 'the channel id is 32 random hex digits');
select is(public.my_channel(), :'channel', 'and stays the same');
select lives_ok($$select public.remote_publish_state(true, '{"connected":true,"target_temp":420}')$$, 'the program publishes its state');
reset role;
select tests.act_as_service();
select results_eq(format('select enabled, state, channel_id from public.rig_api_read_state(%L)', :'fire_key'),
  format($$values (true, '{"connected":true,"target_temp":420}'::jsonb, %L::text)$$, :'channel'),
  'the edge function reads it');
reset role;
select tests.act_as(:'mia');
select lives_ok('select public.remote_revoke_key(id) from public.remote_api_keys where name = ''Home''', 'mia revokes Home');
reset role;
select tests.act_as_service();
select throws_ok(format('select * from public.rig_api_read_state(%L)', :'fire_key'), '42501', null, 'a revoked key reads nothing');
select throws_ok(format('select public.rig_api_record_command(%L, ''stop'', ''{}'')', :'fire_key'), '42501', null, 'and sends nothing');
reset role;

select * from finish();
rollback;
