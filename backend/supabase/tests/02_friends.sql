-- Profiles' numbers and friend codes, and friendships made by code.
begin;
select plan(35);

-- A new account's profile row, as the program creates it: only the id.
select tests.create_user('quinn') as quinn \gset
select tests.create_user('ursula') as ursula \gset
select tests.act_as(:'quinn');
select is(public.my_friend_code(), null, 'no friend code before the profile exists');
select lives_ok(format('insert into public.profiles (id) values (%L)', :'quinn'), 'a user inserts their profile with only the id');
select throws_ok(format('insert into public.profiles (id) values (%L)', :'quinn'), '23505', null, 'a second insert is a unique violation');
select throws_ok(format('insert into public.profiles (id, display_name) values (%L, ''Me'')', :'quinn'), '42501', null, 'a user cannot bring a display name');
select throws_ok(format('insert into public.profiles (id) values (%L)', :'ursula'), '42501', null, 'nor insert another user''s profile');
select results_eq(
  'select display_name, show_on_global, publish_profiles, show_device_names, show_profile_names, sync_app_settings from public.profiles',
  $$values (null::text, false, false, false, false, false)$$,
  'a new profile has no approved name and every privacy switch off');
select ok((select anon_number is not null from public.profiles), 'and a number');
reset role;

-- Display names the request table accepts: those the program's rules accept.
select tests.act_as(:'quinn');
select is(
  tests.error_code(format('insert into public.name_requests (user_id, requested_name) values (%L, %L)', :'quinn', n)),
  code, format('the requested name %L is %s', n, coalesce('refused with ' || code, 'taken')))
from (values ('Ab', '23514'), ('Bad!', '23514'), ('Two  spaces', '23514'),
  ('TwentyOneCharactersXY', '23514'), ('Abc', null), ('a.b_c-D 9', null)) v (n, code);
reset role;

select tests.create_member('dora') as dora \gset
select tests.create_member('emil') as emil \gset
select tests.create_member('fay') as fay \gset
select friend_code as emil_code, 'Anonymous #' || anon_number as emil_name from public.profiles where id = :'emil' \gset
select friend_code as fay_code from public.profiles where id = :'fay' \gset

select ok((select anon_number from public.profiles where id = :'emil') > (select anon_number from public.profiles where id = :'dora'),
  'each new profile gets the next number');
select ok((select bool_and(friend_code ~ '^[23456789ABCDEFGHJKMNPQRSTUVWXYZ]{8}$') from public.profiles),
  'friend codes are 8 symbols of the code alphabet');

select tests.act_as(:'emil');
select is(public.my_friend_code(), :'emil_code', 'my_friend_code answers the caller''s code');
reset role;

-- Dora asks Emil by his code, typed in lower case with spaces around it.
select tests.act_as(:'dora');
select results_eq(
  format('select other_id, name, status from public.request_friend(%L)', ' ' || lower(:'emil_code') || ' '),
  format('values (%L::uuid, %L::text, ''pending''::text)', :'emil', :'emil_name'),
  'a request by code answers the other user''s name');
select throws_ok(format('select * from public.request_friend(%L)', :'emil_code'), '23505', null, 'asking twice is refused');
select results_eq('select other_id, name, status from public.request_friend(''ZZZZZZZZ'')',
  $$values (null::uuid, null::text, 'not_found'::text)$$, 'an unknown code answers not_found');
select throws_ok(format('select * from public.request_friend(%L)', public.my_friend_code()), '22023', null, 'one''s own code is refused');
select results_eq('select other_id, status, direction from public.list_friends()',
  format('values (%L::uuid, ''pending''::text, ''outgoing''::text)', :'emil'), 'dora sees her outgoing request');
select throws_ok(format('select public.accept_friend(%L)', :'emil'), 'P0001', null, 'one cannot accept one''s own request');
reset role;

select tests.act_as(:'emil');
select results_eq('select other_id, status, direction from public.list_friends()',
  format('values (%L::uuid, ''pending''::text, ''incoming''::text)', :'dora'), 'emil sees the incoming request');
select lives_ok(format('select public.accept_friend(%L)', :'dora'), 'emil accepts');
select results_eq('select other_id, status, direction from public.list_friends()',
  format('values (%L::uuid, ''accepted''::text, ''outgoing''::text)', :'dora'), 'an accepted friendship reads outgoing for the one asked');
select throws_ok(format('select public.accept_friend(%L)', :'dora'), 'P0001', null, 'accepting twice is refused');
reset role;

select tests.act_as(:'dora');
select results_eq('select other_id, status, direction from public.list_friends()',
  format('values (%L::uuid, ''accepted''::text, ''outgoing''::text)', :'emil'), 'and for the one who asked');
select throws_ok(format('select * from public.request_friend(%L)', :'emil_code'), '23505', null, 'asking a friend again is refused');
reset role;

-- Fay asks Dora; Dora asking Fay back makes them friends at once.
select friend_code as dora_code from public.profiles where id = :'dora' \gset
select tests.act_as(:'fay');
select lives_ok(format('select * from public.request_friend(%L)', :'dora_code'), 'fay asks dora');
reset role;
select tests.act_as(:'dora');
select results_eq(format('select status from public.request_friend(%L)', :'fay_code'),
  $$values ('accepted'::text)$$, 'asking back accepts the pending request');
select is((select count(*) from public.list_friends() where status = 'accepted'), 2::bigint, 'dora has two friends');

-- Unfriending ends it for both sides; declining and withdrawing use the same call.
select lives_ok(format('select public.unfriend(%L)', :'emil'), 'dora removes emil');
reset role;
select tests.act_as(:'emil');
select is_empty('select * from public.list_friends()', 'emil no longer has dora');
select lives_ok(format('select * from public.request_friend(%L)', :'fay_code'), 'emil asks fay');
reset role;
select tests.act_as(:'fay');
select lives_ok(format('select public.unfriend(%L)', :'emil'), 'fay declines');
reset role;

select * from finish();
rollback;
