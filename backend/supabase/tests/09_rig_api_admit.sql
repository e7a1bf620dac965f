-- The edge function's admission in one call: an unknown key gives no row, a revoked key is
-- refused without counting, a live key is counted and gets its owner's published state, and
-- the day's limit is reported without counting further.
begin;
select plan(7);

select tests.create_member('pia') as pia \gset
select repeat('e', 64) as live_hash, repeat('f', 64) as old_hash \gset
select tests.act_as(:'pia');
select public.remote_create_key('Live', 'settings', :'live_hash', 'Lv12') as live_key \gset
select public.remote_create_key('Old', 'fire', :'old_hash', 'Od12') as old_key \gset
select public.remote_revoke_key(:'old_key');
select lives_ok($$select public.remote_publish_state(true, '{"connected":true}')$$, 'pia''s program publishes');
select throws_ok(format('select * from public.rig_api_admit(%L)', :'live_hash'), '42501', null,
  'users cannot admit calls');
reset role;

select tests.act_as_service();
select is_empty(format('select * from public.rig_api_admit(%L)', repeat('0', 64)), 'an unknown key gives no row');
select results_eq(
  format('select key_id, name, scope, revoked, allowed, enabled, state from public.rig_api_admit(%L)', :'old_hash'),
  format($$values (%L::uuid, 'Old'::text, 'fire'::text, true, false, false, '{}'::jsonb)$$, :'old_key'),
  'a revoked key is refused and its owner''s state is not read');
select results_eq(
  format('select key_id, user_id, scope, revoked, allowed, calls, enabled, state, updated_at is not null from public.rig_api_admit(%L)', upper(:'live_hash')),
  format($$values (%L::uuid, %L::uuid, 'settings'::text, false, true, 1, true, '{"connected":true}'::jsonb, true)$$, :'live_key', :'pia'),
  'a live key is counted and reads what its owner published, whatever the digest''s case');
reset role;
select isnt((select last_used_at from public.remote_api_keys where id = :'live_key'), null, 'and is marked used');
update public.remote_usage set calls = 500 where user_id = :'pia';
select tests.act_as_service();
select results_eq(format('select allowed, calls from public.rig_api_admit(%L)', :'live_hash'),
  $$values (false, 500)$$, 'past the day''s limit the call is refused and not counted');
reset role;

select * from finish();
rollback;
