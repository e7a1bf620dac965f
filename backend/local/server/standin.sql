-- What the local backend adds after the migrations: change notifications for every table in
-- the supabase_realtime publication, in place of the hosted realtime service's replication
-- stream. Safe to run on every start.

create schema if not exists local_realtime;
revoke all on schema local_realtime from public;

-- Sends the primary key of a changed row; the server reads the row again as each subscriber.
create or replace function local_realtime.notify_change() returns trigger
language plpgsql security definer set search_path = pg_catalog as $$
declare
  changed record;
  key jsonb;
begin
  if tg_op = 'DELETE' then changed := old; else changed := new; end if;
  select coalesce(jsonb_object_agg(a.attname, to_jsonb(changed) -> a.attname), '{}'::jsonb) into key
    from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any (i.indkey)
   where i.indrelid = tg_relid and i.indisprimary;
  perform pg_notify('standin_realtime', jsonb_build_object(
    'schema', tg_table_schema, 'table', tg_table_name, 'type', tg_op, 'pk', key,
    'commit_timestamp', to_char(clock_timestamp() at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'))::text);
  return null;
end $$;

do $$
declare t record;
begin
  for t in select schemaname, tablename from pg_publication_tables where pubname = 'supabase_realtime' loop
    execute format('drop trigger if exists local_realtime_notify on %I.%I', t.schemaname, t.tablename);
    execute format('create trigger local_realtime_notify after insert or update or delete on %I.%I
                    for each row execute function local_realtime.notify_change()', t.schemaname, t.tablename);
  end loop;
end $$;
