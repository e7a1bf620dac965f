-- One row per account: its public number, its approved display name and its privacy switches.
create table public.profiles (
  id uuid primary key references auth.users (id) on delete cascade,
  anon_number bigint generated always as identity unique,
  display_name text,
  show_on_global boolean not null default true,
  publish_profiles boolean not null default true,
  show_device_names boolean not null default false,
  show_profile_names boolean not null default true,
  sync_app_settings boolean not null default false,
  created_at timestamptz not null default now()
);
alter table public.profiles enable row level security;
