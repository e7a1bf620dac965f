-- What an account may store about its rigs is bounded by what a real rig and a real person
-- produce (backend/README.md, "Rig registry bounds"):
--   * at most 20 rigs per account;
--   * counters within the widths of the rig's statistics report (16-bit cycle counts, a 31-bit
--     heating time), a best day no larger than the total, and no session longer than 600 s;
--   * the program's own writes (as `authenticated`) never take counters down and grow them no
--     faster than a rig can heat since the row last changed: one heating cycle per 10 s plus 5,
--     and heating time no faster than the clock plus one session. repair_device_stats ("Fix
--     stats") runs as the owner and may set any counters within the widths, as may the
--     maintainer.
-- Refusals are raised as check violations (23514), which the REST layer answers with 400 and
-- the message, so the program shows them instead of counting the upload as done. A rig that is
-- not the caller's is refused with P0001 (400), not P0002 (which the REST layer answers 500).

create function private.devices_limit() returns trigger
language plpgsql set search_path = ''
as $$
begin
  -- One insert at a time per user, so two requests cannot both pass the count.
  perform pg_advisory_xact_lock(hashtextextended('devices_limit:' || new.user_id::text, 0));
  if (select count(*) from public.devices d where d.user_id = new.user_id) >= 20 then
    raise exception 'That''s the limit of 20 rigs on one profile. Remove one under Your rigs to add another.'
      using errcode = '23514';
  end if;
  return new;
end
$$;

create trigger devices_limit before insert on public.devices
  for each row execute function private.devices_limit();

create function private.device_stats_bounds() returns trigger
language plpgsql set search_path = ''
as $$
declare
  -- Seconds since the row last changed; a row changed "in the future" counts as now.
  elapsed double precision;
begin
  if new.total_cycles > 65535 or new.most_in_day > 65535 or new.charge_cycles > 65535
     or new.total_seconds > 2147483647 then
    raise exception 'Those counters are larger than a rig can hold.' using errcode = '23514',
      detail = 'Cycle counts go up to 65535 and heating time up to 2147483647 seconds.';
  end if;
  if new.most_in_day > new.total_cycles then
    raise exception 'The best day cannot have more cycles than the rig''s total.'
      using errcode = '23514';
  end if;
  if new.total_seconds > new.total_cycles::bigint * 600 then
    raise exception 'That is more heating time than the rig''s cycles can take.'
      using errcode = '23514', detail = 'A session heats for at most 600 seconds.';
  end if;
  if tg_op = 'UPDATE' and current_user in ('authenticated', 'anon') then
    if new.total_cycles < old.total_cycles or new.most_in_day < old.most_in_day
       or new.charge_cycles < old.charge_cycles or new.total_seconds < old.total_seconds then
      raise exception 'A rig''s counters only go up. If this rig was reset or replaced, press Fix stats under Your rigs.'
        using errcode = '23514';
    end if;
    elapsed := greatest(extract(epoch from now() - old.updated_at), 0);
    if new.total_cycles - old.total_cycles > floor(elapsed / 10) + 5
       or new.total_seconds - old.total_seconds > ceil(elapsed) + 600 then
      raise exception 'Those counters grow faster than a rig can heat.' using errcode = '23514',
        detail = 'At most one heating cycle per 10 seconds, and no more heating time than time passed.';
    end if;
  end if;
  return new;
end
$$;

create trigger device_stats_bounds before insert or update on public.device_stats
  for each row execute function private.device_stats_bounds();

-- The counters are written by upsert only; a deleted row would let counters start over
-- higher. Rows still go with their rig (the foreign key's cascade).
drop policy "device_stats: delete own" on public.device_stats;

create or replace function public.repair_device_stats(
  p_device_id uuid,
  p_total_cycles integer,
  p_most_in_day integer,
  p_charge_cycles integer,
  p_total_seconds bigint,
  p_fav_temp integer,
  p_fav_profile integer,
  p_fav_hold integer
) returns void
language plpgsql security definer set search_path = ''
as $$
begin
  if not exists (
    select 1 from public.devices d where d.id = p_device_id and d.user_id = (select auth.uid())
  ) then
    raise exception 'That rig is not on your profile.' using errcode = 'P0001';
  end if;
  delete from public.device_stats_daily s where s.device_id = p_device_id;
  insert into public.device_stats as s (device_id, total_cycles, most_in_day, charge_cycles,
    total_seconds, fav_temp, fav_profile, fav_hold)
  values (p_device_id, p_total_cycles, coalesce(p_most_in_day, 0), coalesce(p_charge_cycles, 0),
    p_total_seconds, p_fav_temp, p_fav_profile, p_fav_hold)
  on conflict (device_id) do update
    set total_cycles = excluded.total_cycles, most_in_day = excluded.most_in_day,
      charge_cycles = excluded.charge_cycles, total_seconds = excluded.total_seconds,
      fav_temp = excluded.fav_temp, fav_profile = excluded.fav_profile,
      fav_hold = excluded.fav_hold;
end
$$;

revoke all on function public.repair_device_stats(uuid, integer, integer, integer, bigint,
  integer, integer, integer) from public, anon;
grant execute on function public.repair_device_stats(uuid, integer, integer, integer, bigint,
  integer, integer, integer) to authenticated;
revoke all on all functions in schema private from public;
