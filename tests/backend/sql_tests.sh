#!/usr/bin/env bash
# The backend's SQL tests: starts a throwaway local database (backend/local/db/cluster.sh, which
# applies the migrations with the Supabase CLI), runs the pgTAP tests of backend/supabase/tests
# with pg_prove, the concurrent-claim test, and `supabase db lint` (plpgsql_check over every
# function; any finding fails), then stops the database and removes it.
#
#   tests/backend/sql_tests.sh [test.sql ...]   # default: every backend/supabase/tests/*.sql
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
backend="$repo/backend"
cluster="$backend/local/db/cluster.sh"

for tool in pg_prove psql; do
  command -v "$tool" >/dev/null || { echo "sql_tests: $tool is missing: run scripts/setup" >&2; exit 1; }
done
[ -x "$backend/node_modules/.bin/supabase" ] ||
  { echo "sql_tests: the Supabase CLI is missing: run scripts/setup" >&2; exit 1; }

work=$(mktemp -d /tmp/trovik-sql-tests.XXXXXX)
# Run as root, the database server runs as another user, who must be able to enter the folder.
chmod 755 "$work"
# shellcheck disable=SC2317 # called by the trap
cleanup() {
  "$cluster" stop "$work/data" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

port_is_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# A free port: a random one in a range few services use, tried until the cluster starts on it.
started=
for _ in 1 2 3 4 5; do
  port=$((40000 + RANDOM % 20000))
  port_is_free "$port" || continue
  if "$cluster" start "$work/data" "$port" >"$work/urls" 2>"$work/cluster.log"; then
    started=1
    break
  fi
  "$cluster" stop "$work/data" >/dev/null 2>&1 || true
  rm -rf "$work/data"
done
if [ -z "$started" ]; then
  cat "$work/cluster.log" >&2
  echo "sql_tests: could not start the database" >&2
  exit 1
fi
db_url=$(sed -n 's/^DB_URL=//p' "$work/urls")

psql "$db_url" -X -q -v ON_ERROR_STOP=1 -f "$backend/supabase/tests/helpers/setup.sql" >/dev/null

status=0

if [ $# -gt 0 ]; then
  tests=("$@")
else
  tests=("$backend"/supabase/tests/*.sql)
fi
echo "== pgTAP"
PGDATABASE=postgres PGHOST=127.0.0.1 PGPORT=$port PGUSER=postgres \
  PGPASSWORD=$(cat "$work/data/db-password") PGSSLMODE=disable \
  pg_prove --ext .sql "${tests[@]}" || status=1

echo "== concurrent claims"
"$repo/tests/backend/remote_claim_race.sh" "$db_url" || status=1

echo "== supabase db lint"
if ! (cd "$backend" && node_modules/.bin/supabase db lint --db-url "$db_url" \
  --schema public,private --level warning --fail-on warning); then
  status=1
fi

exit $status
