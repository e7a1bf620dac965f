#!/usr/bin/env bash
# remote_claim under concurrent callers, each in its own database session (pgTAP runs in one):
#  1. eight sessions of the same user claim one pending command at the same moment: they are
#     all made to wait on the row behind a ninth session's lock, which is then released; exactly
#     one of them gets the command;
#  2. four sessions claim the same twenty commands, each in its own order: every command is
#     handed out exactly once.
#
#   tests/backend/remote_claim_race.sh <database url of a migrated database>
set -euo pipefail

db_url=$1
work=$(mktemp -d)
trap 'rm -rf "$work"; kill $(jobs -p) 2>/dev/null || true' EXIT

sql() {
  psql "$db_url" -X -q -t -A -v ON_ERROR_STOP=1 "$@"
}

fail() {
  echo "not ok - $*"
  exit 1
}

# Runs SQL as the user, the way the REST layer runs a request.
as_user_sql() { # user sql
  printf "begin;
set local request.jwt.claims = '{\"sub\":\"%s\",\"role\":\"authenticated\"}';
set local role authenticated;
%s
commit;\n" "$1" "$2"
}

user=$(sql -c "insert into auth.users (id, aud, role, email, created_at)
  values (gen_random_uuid(), 'authenticated', 'authenticated', 'race-' || gen_random_uuid() || '@test.invalid', now())
  returning id")

# Commands are dated a few minutes ahead, so that a slow machine cannot let them pass the
# claim window of 10 seconds while the test runs.
new_command() {
  sql -c "insert into public.remote_commands (user_id, key_name, action, created_at)
    values ('$user', 'race', 'stop', now() + interval '5 minutes') returning id"
}

# 1. Eight claimers queued behind one lock.
command=$(new_command)
mkfifo "$work/holder"
psql "$db_url" -X -q -t -A <"$work/holder" >/dev/null &
exec 3>"$work/holder"
echo "begin; select 1 from public.remote_commands where id = '$command' for update;" >&3

# The claimers start only once the holder has the row: on a busy machine its session may
# still be starting, and claimers that come first would just take the command.
for _ in $(seq 300); do
  held=$(sql -c "select count(*) from pg_stat_activity
    where state = 'idle in transaction' and query like '%for update%'")
  [ "$held" -ge 1 ] && break
  sleep 0.1
done
[ "$held" -ge 1 ] || fail "the lock holder never took the row"

claimers=8
for i in $(seq $claimers); do
  as_user_sql "$user" "select count(*) from public.remote_claim('$command');" |
    psql "$db_url" -X -q -t -A -v ON_ERROR_STOP=1 >"$work/claim.$i" &
done

# Wait until every claimer is blocked on the row, polling the server's view of the sessions.
for _ in $(seq 300); do
  waiting=$(sql -c "select count(*) from pg_stat_activity
    where wait_event_type = 'Lock' and query like '%remote_claim%'")
  [ "$waiting" -ge $claimers ] && break
  sleep 0.1
done
[ "$waiting" -ge $claimers ] || fail "only $waiting of $claimers claimers reached the row"

echo "commit;" >&3
exec 3>&-
wait

winners=$(cat "$work"/claim.* | awk '$1 == 1' | wc -l)
losers=$(cat "$work"/claim.* | awk '$1 == 0' | wc -l)
if [ "$winners" -ne 1 ] || [ "$losers" -ne $((claimers - 1)) ]; then
  fail "$winners of $claimers concurrent claims got the command ($losers got nothing)"
fi
status=$(sql -c "select status from public.remote_commands where id = '$command'")
[ "$status" = running ] || fail "the claimed command is '$status', not 'running'"
echo "ok 1 - one of $claimers concurrent claimers gets the command"

# 2. Four claimers race over twenty commands in different orders.
mapfile -t ids < <(sql -c "insert into public.remote_commands (user_id, key_name, action, created_at)
  select '$user', 'race', 'stop', now() + interval '5 minutes' from generate_series(1, 20) returning id")
for i in 1 2 3 4; do
  {
    case $i in
      1) order=$(printf '%s\n' "${ids[@]}") ;;
      2) order=$(printf '%s\n' "${ids[@]}" | tac) ;;
      *) order=$(printf '%s\n' "${ids[@]}" | shuf) ;;
    esac
    for id in $order; do
      as_user_sql "$user" "select id from public.remote_claim('$id');"
    done
  } | psql "$db_url" -X -q -t -A -v ON_ERROR_STOP=1 | grep -v '^$' >"$work/race.$i" &
done
wait

claimed=$(cat "$work"/race.* | sort | uniq -c | awk '{print $1}' | sort -u | tr '\n' ' ')
distinct=$(cat "$work"/race.* | sort -u | wc -l)
if [ "$distinct" -ne 20 ] || [ "$claimed" != "1 " ]; then
  fail "of 20 commands $distinct were claimed, claim counts per command: $claimed"
fi
echo "ok 2 - twenty commands raced by four claimers are each handed out once"
