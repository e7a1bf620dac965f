#!/usr/bin/env bash
# A private PostgreSQL 15 cluster for the local backend.
#
#   cluster.sh start <folder> <port>   create the cluster in <folder> if it is not there, start it
#                                      on 127.0.0.1:<port>, prepare it like a hosted project and
#                                      apply backend/supabase/migrations with the Supabase CLI
#   cluster.sh stop <folder>           stop it
#   cluster.sh url <folder>            print the connection lines of the running cluster
#
# `start` and `url` print, on standard output only:
#   DB_URL=postgresql://postgres:<password>@127.0.0.1:<port>/postgres?sslmode=disable
#   AUTHENTICATOR_URL=postgresql://authenticator:<password>@127.0.0.1:<port>/postgres?sslmode=disable
# Everything else goes to standard error. The cluster listens on 127.0.0.1 only and keeps its
# socket inside <folder>; nothing outside <folder> is touched. Run as root, the server runs as the
# user `postgres` (or `nobody`), which then owns <folder>/pg.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
backend=$(cd "$here/../.." && pwd)
pg_bin=${PG_BIN:-/usr/lib/postgresql/15/bin}

die() {
  echo "cluster.sh: $*" >&2
  exit 1
}

usage() {
  die "usage: cluster.sh start <folder> <port> | stop <folder> | url <folder>"
}

# The account the server runs as: the caller, or an unprivileged one when the caller is root
# (PostgreSQL refuses to run as root).
server_user() {
  if [ "$(id -u)" -ne 0 ]; then
    id -un
  elif getent passwd postgres >/dev/null; then
    echo postgres
  else
    echo nobody
  fi
}

as_server() {
  if [ "$(id -u)" -ne 0 ]; then
    "$@"
  else
    runuser -u "$(server_user)" -- "$@"
  fi
}

running_port() {
  # Line 4 of postmaster.pid is the port of the running server.
  sed -n 4p "$pg/postmaster.pid" 2>/dev/null
}

is_running() {
  as_server "$pg_bin/pg_ctl" -D "$pg" status >/dev/null 2>&1
}

url_for() { # role port
  echo "postgresql://$1:$(cat "$folder/db-password")@127.0.0.1:$2/postgres?sslmode=disable"
}

print_urls() { # port
  echo "DB_URL=$(url_for postgres "$1")"
  echo "AUTHENTICATOR_URL=$(url_for authenticator "$1")"
}

create_cluster() {
  local user
  user=$(server_user)
  mkdir -p "$folder"
  if [ ! -f "$folder/db-password" ]; then
    (umask 077 && od -An -N24 -tx1 /dev/urandom | tr -d ' \n' >"$folder/db-password")
  fi
  mkdir -p "$pg"
  chmod 700 "$pg"
  if [ "$(id -u)" -eq 0 ]; then
    chown "$user" "$pg"
    runuser -u "$user" -- test -w "$pg" ||
      die "$user cannot reach $pg: every folder above it must be searchable by $user"
  fi
  echo "cluster.sh: creating a PostgreSQL cluster in $pg" >&2
  # Local socket logins are trusted (the socket sits in a folder only the server's owner can
  # enter); TCP logins need the folder's generated password.
  # initdb reads the password from a file the server's account can open.
  local pwfile="$folder/.initdb-password"
  (umask 077 && cp "$folder/db-password" "$pwfile")
  [ "$(id -u)" -ne 0 ] || chown "$user" "$pwfile"
  as_server "$pg_bin/initdb" -D "$pg" -U postgres -E UTF8 --locale=C.UTF-8 \
    --auth-local=trust --auth-host=scram-sha-256 --pwfile="$pwfile" >/dev/null
  rm -f "$pwfile"
  cat >>"$pg/postgresql.conf" <<EOF

# Private cluster of the local backend
listen_addresses = '127.0.0.1'
unix_socket_directories = '$pg'
wal_level = logical
max_connections = 200
EOF
}

start_cluster() {
  local port=$1
  if is_running; then
    running=$(running_port)
    echo "cluster.sh: already running on port $running" >&2
    echo "$running"
    return
  fi
  as_server "$pg_bin/pg_ctl" -D "$pg" -l "$pg/server.log" -w -t 60 -o "-p $port" start >&2 ||
    {
      tail -n 20 "$pg/server.log" >&2 || true
      die "the server did not start"
    }
  echo "$port"
}

bootstrap() { # port
  local hash
  hash=$(sha256sum "$here/bootstrap.sql" | cut -d' ' -f1)
  if [ -f "$folder/bootstrap.sha256" ] && [ "$(cat "$folder/bootstrap.sha256")" = "$hash" ]; then
    return
  fi
  echo "cluster.sh: preparing the database like a hosted project" >&2
  psql "$(url_for postgres "$1")" -X -q -v ON_ERROR_STOP=1 -f "$here/bootstrap.sql" >&2
  psql "$(url_for postgres "$1")" -X -q -v ON_ERROR_STOP=1 \
    -c "alter role authenticator password '$(cat "$folder/db-password")'" >&2
  echo "$hash" >"$folder/bootstrap.sha256"
}

push_migrations() { # port
  local cli="$backend/node_modules/.bin/supabase"
  [ -x "$cli" ] || die "the Supabase CLI is missing: run scripts/setup"
  echo "cluster.sh: applying migrations" >&2
  (cd "$backend" && "$cli" db push --db-url "$(url_for postgres "$1")" --yes) >&2 ||
    die "supabase db push failed"
}

[ $# -ge 2 ] || usage
command=$1
[ "$command" != start ] || mkdir -p "$2"
[ -d "$2" ] || die "no such folder: $2"
folder=$(cd "$2" && pwd)
pg="$folder/pg"

case "$command" in
  start)
    [ $# -eq 3 ] || usage
    [ -f "$pg/PG_VERSION" ] || create_cluster
    port=$(start_cluster "$3")
    bootstrap "$port"
    push_migrations "$port"
    print_urls "$port"
    ;;
  stop)
    if [ -f "$pg/PG_VERSION" ] && is_running; then
      as_server "$pg_bin/pg_ctl" -D "$pg" -m fast -w stop >&2
    fi
    ;;
  url)
    is_running || die "no cluster is running in $folder"
    print_urls "$(running_port)"
    ;;
  *) usage ;;
esac
