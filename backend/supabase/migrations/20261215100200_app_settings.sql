-- App preferences that follow the account across machines, one row per user who opted in.
create table public.app_settings (
  user_id uuid primary key default auth.uid() references auth.users (id) on delete cascade,
  auto_connect boolean,
  low_battery_enabled boolean,
  low_battery_threshold integer check (low_battery_threshold between 0 and 100),
  low_battery_dismissed boolean,
  advanced_stealth boolean,
  native_promo_dismissed boolean,
  tollivar_shown text check (tollivar_shown in ('yes', 'no')),
  updated_at timestamptz not null default now()
);

alter table public.app_settings enable row level security;
create policy "app_settings: read own" on public.app_settings
  for select to authenticated using (user_id = (select auth.uid()));
create policy "app_settings: create own" on public.app_settings
  for insert to authenticated with check (user_id = (select auth.uid()));
create policy "app_settings: change own" on public.app_settings
  for update to authenticated
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));
create policy "app_settings: delete own" on public.app_settings
  for delete to authenticated using (user_id = (select auth.uid()));

create function private.app_settings_touch() returns trigger
language plpgsql
as $$
begin
  new.updated_at := now();
  return new;
end
$$;

create trigger app_settings_touch before update on public.app_settings
  for each row execute function private.app_settings_touch();

revoke all on all functions in schema private from public;
