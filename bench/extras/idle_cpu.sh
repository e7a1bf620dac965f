#!/usr/bin/env bash
# Idle CPU of the window with the seasonal decorations on: starts the program command
# (under a private Xvfb when there is no display), shows a season through the page's
# `season` query member, lets it settle, then measures the CPU time of the program and its
# web engine processes over a window of wall time. Fails when the share of one core is at
# or above the limit.
#   bench/extras/idle_cpu.sh [--season christmas|halloween|none] [--seconds 30]
#                            [--settle 10] [--limit 5] -- <program command…>
# Example: bench/extras/idle_cpu.sh --season halloween -- build/bin/trovik_controller
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

season=christmas seconds=30 settle=10 limit=5
while [ $# -gt 0 ]; do
  case $1 in
    --season) season=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --limit) limit=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [options] -- <program command…>" >&2; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  mkfifo "$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  IFS= read -r -t 20 number <"$work/display"
  export DISPLAY=":$number"
fi

port=$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')
# A fresh user, so no saved preference (reduced motion aside) hides anything.
mkdir -p "$work/config"
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" QTWEBENGINE_REMOTE_DEBUGGING=$port \
  "$@" >"$work/program.log" 2>&1 &
program=$!
pids+=($program)

node "$root/bench/extras/show_season.mjs" "$port" "$season"
sleep "$settle"

# utime + stime, in clock ticks, of the program and every process below it.
tree_ticks() {
  local all=("$program") i=0
  while [ $i -lt ${#all[@]} ]; do
    mapfile -t kids < <(cat /proc/"${all[$i]}"/task/*/children 2>/dev/null | tr ' ' '\n' | grep . || true)
    all+=("${kids[@]}")
    i=$((i + 1))
  done
  local sum=0
  for p in "${all[@]}"; do
    # Fields after the command name's closing parenthesis: utime is the 12th, stime the 13th.
    local stat
    stat=$(sed 's/^.*) //' /proc/"$p"/stat 2>/dev/null) || continue
    set -- $stat
    sum=$((sum + ${12} + ${13}))
  done
  echo "$sum"
}

kill -0 "$program" || { echo "the program ended early:" >&2; cat "$work/program.log" >&2; exit 1; }
before=$(tree_ticks)
sleep "$seconds"
after=$(tree_ticks)
hz=$(getconf CLK_TCK)
percent=$(awk -v d=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", d / hz / s * 100 }')
echo "idle CPU with $season decorations: $percent % of one core over ${seconds} s (limit $limit %)"
awk -v p="$percent" -v l="$limit" 'BEGIN { exit !(p < l) }'
