-- Defaults against hostile clients, written over the whole schema so that every table and
-- function added later is held to them too: anon holds no table privilege that no row policy
-- needs, every function fixes its search path, the database checks a command's scope itself,
-- invalid keys are counted per address, and final outcomes are announced.
begin;
select plan(15);

select is_empty(
  $$select c.relname || ': ' || pr.privilege
    from pg_class c
    cross join unnest(array['select', 'insert', 'update', 'delete', 'truncate', 'references', 'trigger']) pr (privilege)
    where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'p', 'v', 'm', 'f')
      and has_table_privilege('anon', c.oid, pr.privilege)
      and not exists (
        select 1 from pg_policy p
        where p.polrelid = c.oid and p.polroles && array[0::oid, 'anon'::regrole::oid]
          and (p.polcmd = '*' or p.polcmd = case pr.privilege
            when 'select' then 'r' when 'insert' then 'a' when 'update' then 'w' when 'delete' then 'd' end))$$,
  'anon holds no table privilege that no row policy for anon needs');

select is_empty(
  $$select c.relname from pg_class c
    where c.relnamespace = 'public'::regnamespace
      and case when c.relkind = 'S' then has_sequence_privilege('anon', c.oid, 'usage') end$$,
  'anon may use no sequence');

create table public.tmp_made_later (id int);
select ok(
  not has_table_privilege('anon', 'public.tmp_made_later', 'select')
    and has_table_privilege('authenticated', 'public.tmp_made_later', 'select'),
  'a table made later gives anon nothing unless a migration grants it');
drop table public.tmp_made_later;

select is_empty(
  $$select p.oid::regprocedure::text from pg_proc p
    where p.pronamespace in ('public'::regnamespace, 'private'::regnamespace)
      and not exists (select 1 from pg_depend d where d.objid = p.oid and d.deptype = 'e')
      and not exists (select 1 from unnest(coalesce(p.proconfig, '{}')) c where c like 'search_path=%')$$,
  'every function in public and private, definer or not, fixes its search path');

select is_empty(
  $$select p.oid::regprocedure::text from pg_proc p
    where p.pronamespace in ('public'::regnamespace, 'private'::regnamespace) and p.prosecdef
      and exists (select 1 from unnest(p.proconfig) c
        where c like 'search_path=%' and c not in ('search_path=""', 'search_path=')
          and c not like '%pg_temp')$$,
  'a definer function''s search path is empty or ends with pg_temp');

-- The database refuses what the key's scope does not allow, whoever calls it.
select tests.create_member('rex') as rex \gset
select tests.act_as(:'rex');
select public.remote_create_key('Read', 'read', repeat('1', 64), 'Rd12') as read_key \gset
select public.remote_create_key('Settings', 'settings', repeat('2', 64), 'St12') as settings_key \gset
select public.remote_create_key('Fire', 'fire', repeat('3', 64), 'Fr12') as fire_key \gset
reset role;
select tests.act_as_service();
select throws_ok(format('select public.rig_api_record_command(%L, ''stop'', ''{}'')', :'read_key'),
  '42501', null, 'a read key records no command');
select throws_ok(format('select public.rig_api_record_command(%L, ''start'', ''{}'')', :'settings_key'),
  '42501', null, 'a settings key cannot start a session');
select throws_ok(format('select public.rig_api_record_command(%L, ''add_time'', ''{}'')', :'settings_key'),
  '42501', null, 'a settings key cannot add time');
select lives_ok(format('select public.rig_api_record_command(%L, ''stop'', ''{}'')', :'settings_key'),
  'a settings key may stop');
select lives_ok(format('select public.rig_api_record_command(%L, ''start'', ''{}'')', :'fire_key'),
  'a fire key may start');
select is((select count(*) from public.remote_commands where user_id = :'rex'), 2::bigint,
  'only the allowed commands were recorded');

-- Invalid keys per address and minute.
select is(
  (select array_agg(public.rig_api_count_invalid_key('203.0.113.9') order by i) from generate_series(1, 21) i),
  array_fill(true, array[20]) || false,
  'twenty invalid-key calls from one address pass in a minute, the next does not');
select ok(public.rig_api_count_invalid_key('198.51.100.1'), 'another address has its own budget');
reset role;
select tests.act_as(:'rex');
select throws_ok('select public.rig_api_count_invalid_key(''x'')', '42501', null,
  'users cannot count invalid keys');
reset role;

select ok(
  exists (select 1 from pg_trigger t where t.tgrelid = 'public.remote_commands'::regclass
    and t.tgname = 'remote_commands_announce' and t.tgenabled <> 'D'),
  'final outcomes of commands are announced');

select * from finish();
rollback;
