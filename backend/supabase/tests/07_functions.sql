-- The functions as the REST layer exposes them: the program's RPCs exist with their parameters,
-- nothing is callable signed out, the service-role functions are callable by nobody else, and
-- every security-definer function has a fixed search path.
begin;
select plan(6);

select set_eq(
  $$select p.proname::text || '(' || coalesce(array_to_string(p.proargnames[1:p.pronargs], ','), '') || ')'
    from pg_proc p where p.pronamespace = 'public'::regnamespace$$,
  $$values
    ('my_friend_code()'), ('delete_my_account()'),
    ('find_device(p_serial_key,p_name_key,p_type)'), ('match_device(p_serial_key,p_name_key,p_type)'),
    ('repair_device_stats(p_device_id,p_total_cycles,p_most_in_day,p_charge_cycles,p_total_seconds,p_fav_temp,p_fav_profile,p_fav_hold)'),
    ('set_profile_name(p_device,p_slot,p_name)'),
    ('list_friends()'), ('request_friend(p_code)'), ('accept_friend(p_requester)'), ('unfriend(p_other)'),
    ('list_friend_devices()'), ('get_leaderboard(p_window,p_scope,p_limit)'),
    ('remote_create_key(p_name,p_scope,p_hash,p_hint)'), ('remote_revoke_key(p_id)'),
    ('remote_publish_state(p_enabled,p_state)'), ('my_channel()'), ('remote_claim(p_id)'),
    ('remote_finish(p_id,p_ok,p_result,p_error)'),
    ('approve_name_request(p_user,p_name)'), ('reject_name_request(p_user,p_name,p_reason)'),
    ('remote_expire_commands()'), ('remote_count_call(p_user)'), ('rig_api_key_by_hash(p_hash)'),
    ('rig_api_read_state(p_key_id)'), ('rig_api_record_command(p_key_id,p_action,p_args)'),
    ('rig_api_command_outcome(p_id)'), ('rig_api_count_invalid_key(p_address)'),
    ('rig_api_admit(p_hash)')$$,
  'the public functions are exactly the RPCs, with their parameters');

select is_empty(
  $$select p.proname from pg_proc p
    where p.pronamespace = 'public'::regnamespace and has_function_privilege('anon', p.oid, 'execute')$$,
  'anon can call no function');

select is_empty(
  $$select p.proname from pg_proc p
    where p.pronamespace = 'public'::regnamespace
      and p.proname in ('approve_name_request', 'reject_name_request', 'remote_expire_commands',
        'remote_count_call', 'rig_api_key_by_hash', 'rig_api_read_state', 'rig_api_record_command',
        'rig_api_command_outcome', 'rig_api_count_invalid_key', 'rig_api_admit')
      and (has_function_privilege('authenticated', p.oid, 'execute')
        or not has_function_privilege('service_role', p.oid, 'execute'))$$,
  'the maintainer''s and the edge function''s functions are the service role''s alone');

select is_empty(
  $$select p.proname from pg_proc p
    where p.pronamespace = 'public'::regnamespace
      and p.proname not in ('approve_name_request', 'reject_name_request', 'remote_expire_commands',
        'remote_count_call', 'rig_api_key_by_hash', 'rig_api_read_state', 'rig_api_record_command',
        'rig_api_command_outcome', 'rig_api_count_invalid_key', 'rig_api_admit')
      and not has_function_privilege('authenticated', p.oid, 'execute')$$,
  'signed-in users can call every program function');

select is_empty(
  $$select n.nspname || '.' || p.proname from pg_proc p join pg_namespace n on n.oid = p.pronamespace
    where n.nspname in ('public', 'private') and p.prosecdef
      and not exists (select 1 from unnest(p.proconfig) c where c like 'search_path=%')$$,
  'every security-definer function fixes its search path');

select ok(
  not has_schema_privilege('anon', 'private', 'usage')
    and not has_schema_privilege('authenticated', 'private', 'usage'),
  'the private helpers are out of the API''s reach');

select * from finish();
rollback;
