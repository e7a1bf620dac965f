-- Friend codes cannot be guessed in bulk: each account may miss at most FRIEND_CODE_MISS_LIMIT
-- (10) times in a rolling hour; after that every lookup is refused until the oldest miss is an
-- hour old. A miss is recorded and answered as a row (status "not_found") instead of an error,
-- because an error would roll the record back with the rest of the call.

create table private.friend_code_misses (
  user_id uuid not null references auth.users (id) on delete cascade,
  missed_at timestamptz not null default now()
);
create index friend_code_misses_user_idx on private.friend_code_misses (user_id, missed_at);

drop function public.request_friend(text);

create function public.request_friend(p_code text)
returns table (other_id uuid, name text, status text)
language plpgsql security definer set search_path = ''
as $$
declare
  me constant uuid := private.require_user();
  miss_limit constant integer := 10;
  miss_window constant interval := interval '1 hour';
  other uuid;
  existing public.friendships;
begin
  -- One lookup at a time per account, so that parallel calls cannot slip past the count.
  perform pg_advisory_xact_lock(hashtextextended('request_friend:' || me::text, 0));
  delete from private.friend_code_misses m where m.missed_at < now() - miss_window;
  if (select count(*) from private.friend_code_misses m where m.user_id = me) >= miss_limit then
    raise exception 'Too many codes that matched nobody. Try again in an hour.'
      using errcode = 'PT429';
  end if;
  select p.id into other from public.profiles p where p.friend_code = upper(btrim(p_code));
  if other is null then
    insert into private.friend_code_misses (user_id) values (me);
    return query select null::uuid, null::text, 'not_found'::text;
    return;
  end if;
  if other = me then
    raise exception 'That is your own friend code.' using errcode = '22023';
  end if;
  select * into existing from public.friendships f
  where (f.requester = me and f.addressee = other) or (f.requester = other and f.addressee = me)
  for update;
  if existing.requester is null then
    insert into public.friendships (requester, addressee) values (me, other);
    return query select other, private.public_name(other), 'pending'::text;
  elsif existing.status = 'accepted' then
    raise exception 'You are already friends.' using errcode = '23505';
  elsif existing.requester = me then
    raise exception 'You already sent them a request.' using errcode = '23505';
  else
    update public.friendships f set status = 'accepted', accepted_at = now()
    where f.requester = other and f.addressee = me;
    return query select other, private.public_name(other), 'accepted'::text;
  end if;
end
$$;

revoke all on function public.request_friend(text) from public, anon;
grant execute on function public.request_friend(text) to authenticated;
