-- Display-name review names the request it decides: the maintainer passes the name they read,
-- and the decision applies only while the pending request still holds exactly that name. A user
-- who rewrites the request between the reading and the decision gets no decision at all.

drop function public.approve_name_request(uuid);
drop function public.reject_name_request(uuid, text);

create function public.approve_name_request(p_user uuid, p_name text) returns text
language plpgsql security definer set search_path = ''
as $$
declare
  approved text;
begin
  update public.name_requests r
  set status = 'approved', reject_reason = null, reviewed_at = now()
  where r.user_id = p_user and r.status = 'pending' and r.requested_name = p_name
  returning r.requested_name into approved;
  if approved is null then
    raise exception 'No pending request for that name: it was changed, withdrawn or already reviewed.'
      using errcode = 'P0001', hint = 'Read the pending requests again.';
  end if;
  update public.profiles p set display_name = approved where p.id = p_user;
  return approved;
end
$$;

create function public.reject_name_request(p_user uuid, p_name text, p_reason text)
returns text
language plpgsql security definer set search_path = ''
as $$
declare
  rejected text;
begin
  update public.name_requests r
  set status = 'rejected', reject_reason = nullif(btrim(p_reason), ''), reviewed_at = now()
  where r.user_id = p_user and r.status = 'pending' and r.requested_name = p_name
  returning r.requested_name into rejected;
  if rejected is null then
    raise exception 'No pending request for that name: it was changed, withdrawn or already reviewed.'
      using errcode = 'P0001', hint = 'Read the pending requests again.';
  end if;
  return rejected;
end
$$;

revoke all on function public.approve_name_request(uuid, text) from public, anon, authenticated;
revoke all on function public.reject_name_request(uuid, text, text) from public, anon, authenticated;
grant execute on function public.approve_name_request(uuid, text) to service_role;
grant execute on function public.reject_name_request(uuid, text, text) to service_role;
