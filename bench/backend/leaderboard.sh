#!/usr/bin/env bash
# Leaderboard read speed on the local backend's database: 1,000 users with 2 rigs each and 90
# days of daily snapshots, every user on the global board and with 20 friends; then
# get_leaderboard for every window and scope, called as a signed-in user the way the REST layer
# calls it (role and JWT claims of the caller), and the p50/p99 of each printed in milliseconds.
#
#   bench/backend/leaderboard.sh            200 calls per window and scope
#   CALLS=500 bench/backend/leaderboard.sh
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
cluster="$repo/backend/local/db/cluster.sh"
calls=${CALLS:-200}

work=$(mktemp -d /tmp/trovik-leaderboard-bench.XXXXXX)
chmod 755 "$work"
# shellcheck disable=SC2317 # called by the trap
cleanup() {
  "$cluster" stop "$work/data" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

port=$((40000 + RANDOM % 20000))
"$cluster" start "$work/data" "$port" >"$work/urls" 2>"$work/cluster.log" ||
  { cat "$work/cluster.log" >&2; exit 1; }
db_url=$(sed -n 's/^DB_URL=//p' "$work/urls")

psql "$db_url" -X -q -v ON_ERROR_STOP=1 -c "set bench.calls = $calls" -f "$repo/bench/backend/leaderboard.sql"
