#!/usr/bin/env bash
# Idle CPU of the window with the seasonal decorations on: starts the program command
# (under a private Xvfb when there is no display), shows a season through the page's
# `season` query member, lets it settle, then measures the CPU time of the program and its
# web engine processes over a window of wall time. Fails when the share of one core is at
# or above the limit. At Halloween the first bat is pinned (the page's `firstbat` query
# member) to fly inside the window, so every run measures the costlier case of a crossing.
# With --frames it records the page's timeline over the same window instead and prints
# its frames per second and what woke it (idle_trace.mjs): tracing costs CPU itself.
#   bench/extras/idle_cpu.sh [--season christmas|halloween|none] [--seconds 30]
#                            [--settle 10] [--limit 5] [--frames] -- <program command…>
# Example: bench/extras/idle_cpu.sh --season halloween -- build/bin/trovik_controller
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

season=christmas seconds=30 settle=10 limit=5 frames=no
while [ $# -gt 0 ]; do
  case $1 in
    --season) season=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --limit) limit=$2; shift 2 ;;
    --frames) frames=yes; shift ;;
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

# The first bat flies a third into the measured window (the page counts from its load).
node "$root/bench/extras/show_season.mjs" "$port" "$season" "firstbat=$((settle + seconds / 3))"
sleep "$settle"

# The program and every process below it, one "pid kind" a line; web engine helpers are
# told apart by their --type (renderer, gpu-process, utility, …).
tree() {
  local all=("$program") i=0
  while [ $i -lt ${#all[@]} ]; do
    mapfile -t kids < <(cat /proc/"${all[$i]}"/task/*/children 2>/dev/null | tr ' ' '\n' | grep . || true)
    all+=("${kids[@]}")
    i=$((i + 1))
  done
  for p in "${all[@]}"; do
    local kind
    kind=$(tr '\0' '\n' </proc/"$p"/cmdline 2>/dev/null | sed -n 's/^--type=//p' | head -1)
    echo "$p ${kind:-$(cat /proc/"$p"/comm 2>/dev/null)}"
  done
}

# utime + stime, in clock ticks, of one process (0 once it has gone).
ticks() {
  local stat
  stat=$(sed 's/^.*) //' /proc/"$1"/stat 2>/dev/null) || { echo 0; return; }
  # Fields after the command name's closing parenthesis: utime is the 12th, stime the 13th.
  set -- $stat
  echo $((${12} + ${13}))
}

kill -0 "$program" || { echo "the program ended early:" >&2; cat "$work/program.log" >&2; exit 1; }
if [ "$frames" = yes ]; then
  node "$root/bench/extras/idle_trace.mjs" "$port" "$seconds" "$work/trace.json" | head -16
  exit 0
fi
declare -A kind_of start_of
while read -r p kind; do
  kind_of[$p]=$kind
  start_of[$p]=$(ticks "$p")
done < <(tree)
sleep "$seconds"
hz=$(getconf CLK_TCK)
declare -A used
total=0
for p in "${!kind_of[@]}"; do
  d=$(($(ticks "$p") - ${start_of[$p]}))
  ((d > 0)) || d=0
  used[${kind_of[$p]}]=$((${used[${kind_of[$p]}]:-0} + d))
  total=$((total + d))
done
share() { awk -v d="$1" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", d / hz / s * 100 }'; }
for k in "${!used[@]}"; do echo "  $k: $(share "${used[$k]}") %"; done | sort
percent=$(share "$total")
echo "idle CPU with $season decorations: $percent % of one core over ${seconds} s (limit $limit %)"
awk -v p="$percent" -v l="$limit" 'BEGIN { exit !(p < l) }'
