-- Names that friends see (rig nicknames, profile names, display names) carry no control
-- characters and no bidirectional embedding, override or isolate characters, whichever path
-- wrote them: white-space controls become a space, the others go, runs of white space collapse.

create function private.clean_name(p_text text) returns text
language sql immutable set search_path = ''
as $$
  select btrim(regexp_replace(
    regexp_replace(
      regexp_replace(p_text, '[\u0009-\u000d\u0085]', ' ', 'g'),
      '[\u0001-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]', '', 'g'),
    '\s+', ' ', 'g'))
$$;

create function private.devices_clean_nickname() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  new.nickname := nullif(private.clean_name(new.nickname), '');
  return new;
end
$$;

create trigger devices_clean_nickname before insert or update of nickname on public.devices
  for each row execute function private.devices_clean_nickname();

-- Profile names are also cut to 20 code points here, as set_profile_name and the program do;
-- a name that cleans to nothing is refused by the table's check.
create function private.profile_names_clean() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  new.name := btrim(left(private.clean_name(new.name), 20));
  return new;
end
$$;

create trigger device_profile_names_clean before insert or update of name
  on public.device_profile_names
  for each row execute function private.profile_names_clean();

create function private.profiles_clean_display_name() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  new.display_name := nullif(private.clean_name(new.display_name), '');
  return new;
end
$$;

create trigger profiles_clean_display_name before update of display_name on public.profiles
  for each row execute function private.profiles_clean_display_name();

-- Rows written before these rules.
update public.devices d set nickname = nullif(private.clean_name(d.nickname), '')
where d.nickname is distinct from nullif(private.clean_name(d.nickname), '');
delete from public.device_profile_names n where btrim(left(private.clean_name(n.name), 20)) = '';
update public.device_profile_names n set name = btrim(left(private.clean_name(n.name), 20))
where n.name <> btrim(left(private.clean_name(n.name), 20));
update public.profiles p set display_name = nullif(private.clean_name(p.display_name), '')
where p.display_name is distinct from nullif(private.clean_name(p.display_name), '');

revoke all on all functions in schema private from public;
