-- Seeds the leaderboard bench's data and times get_leaderboard; run by leaderboard.sh.
\timing off
\echo seeding 1000 users x 2 rigs x 90 days
insert into auth.users (id, aud, role, email, encrypted_password, email_confirmed_at,
  raw_app_meta_data, raw_user_meta_data, created_at, updated_at)
select gen_random_uuid(), 'authenticated', 'authenticated', 'bench' || g || '@bench.invalid', 'x',
  now(), '{}', '{}', now(), now()
from generate_series(1, 1000) g;

create schema bench;
grant usage on schema bench to authenticated;
create table bench.users as
select u.id, row_number() over (order by u.email) as n from auth.users u;

insert into public.profiles (id, show_on_global, publish_profiles) select id, true, true from bench.users;
update public.profiles p set display_name = 'Bench ' || b.n from bench.users b where b.id = p.id and b.n % 3 = 0;

insert into public.devices (user_id, device_type, created_at)
select b.id, case when r = 1 then 'switch2' else 'switchgo' end, now() - interval '100 days'
from bench.users b, generate_series(1, 2) r;

-- Each rig: 90 days of uploads, a few cycles a day, from counters it already had. Loaded
-- with triggers off (the upload triggers would snapshot today again), then the kept window
-- rows are computed once, as after any bulk load.
set session_replication_role = replica;
insert into public.device_stats_daily (device_id, day, first_cycles, first_seconds, cycles, seconds)
select d.id, (now() at time zone 'utc')::date - k,
  base + (89 - k) * rate, (base + (89 - k) * rate) * 40,
  base + (90 - k) * rate, (base + (90 - k) * rate) * 40
from public.devices d
cross join lateral (select (abs(hashtext(d.id::text)) % 500) as base,
  1 + abs(hashtext(d.id::text || 'r')) % 6 as rate) x
cross join generate_series(0, 89) k;
-- The rigs' counters as their latest upload left them.
insert into public.device_stats (device_id, total_cycles, total_seconds, updated_at)
select s.device_id, s.cycles, s.seconds, now() - (abs(hashtext(s.device_id::text)) % 40) * interval '1 day'
from public.device_stats_daily s where s.day = (now() at time zone 'utc')::date;
reset session_replication_role;
select private.rig_window_bases_rebuild();

-- 20 friends each: user n with n+1 ... n+10 (mod 1000), accepted; a few pending requests.
insert into public.friendships (requester, addressee, status, accepted_at)
select a.id, b.id, case when k = 10 then 'pending' else 'accepted' end, now()
from bench.users a
join generate_series(1, 10) k on true
join bench.users b on b.n = (a.n + k - 1) % 1000 + 1;
analyze;

select (select count(*) from public.devices) as rigs,
  (select count(*) from public.device_stats_daily) as snapshots,
  (select count(*) from public.friendships) as friendships;

drop table if exists bench.times;
create table bench.times (win text, scope text, ms double precision);
grant all on bench.times to authenticated;
grant select on bench.users to authenticated;

do $$
declare
  w text;
  s text;
  u uuid;
  t0 timestamptz;
  i integer;
  calls constant integer := current_setting('bench.calls')::integer;
begin
  foreach w in array array['lifetime', 'monthly', 'weekly'] loop
    foreach s in array array['global', 'friends'] loop
      for i in 1 .. calls loop
        select b.id into u from bench.users b where b.n = 1 + (i * 37) % 1000;
        perform set_config('request.jwt.claims',
          json_build_object('sub', u, 'role', 'authenticated')::text, true);
        perform set_config('role', 'authenticated', true);
        t0 := clock_timestamp();
        perform count(*) from public.get_leaderboard(w, s, 100);
        insert into bench.times values (w, s, extract(epoch from clock_timestamp() - t0) * 1000);
        perform set_config('role', 'postgres', true);
      end loop;
    end loop;
  end loop;
end
$$;

select win as "window", scope, count(*) as calls,
  round(percentile_cont(0.5) within group (order by ms)::numeric, 2) as p50_ms,
  round(percentile_cont(0.99) within group (order by ms)::numeric, 2) as p99_ms,
  round(max(ms)::numeric, 2) as max_ms
from bench.times group by win, scope order by 1, 2;
