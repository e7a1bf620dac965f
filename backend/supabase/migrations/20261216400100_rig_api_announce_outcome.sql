-- A command's final outcome is announced with the outcome itself (JSON: id, status, result,
-- error) when that fits in a notification, so whoever waits for it needs no read; otherwise
-- with the id alone, as before.
create or replace function private.remote_command_announce() returns trigger
language plpgsql security definer set search_path = ''
as $$
declare
  word text := pg_catalog.jsonb_build_object('id', new.id, 'status', new.status,
    'result', new.result, 'error', new.error)::text;
begin
  -- Notifications carry less than 8000 bytes.
  if pg_catalog.octet_length(word) > 7900 then
    word := new.id::text;
  end if;
  perform pg_catalog.pg_notify('rig_api_outcome', word);
  return null;
end
$$;
revoke all on function private.remote_command_announce() from public;
