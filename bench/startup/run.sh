#!/usr/bin/env bash
# Start-up benchmark: cold start to the page's first contentful paint, for the program and
# for a bare QtWebEngine window (the reference), alternating, N rounds each; then, in the
# program, the time from picking the rig in the chooser to the first rig:patch drawn, and
# the resident memory with a rig connected and idle (host process and the web engine's
# helper processes separately). Runs on its own Xvfb display with rig-sim.
# Usage: bench/startup/run.sh [rounds]   (after scripts/build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-5}
bin=$root/build/bin
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
IFS= read -r -t 20 display <"$work/display"

coproc SIM { exec "$bin/rig-sim" --rig "model=switch2,address=0A:1B:2C:3D:4E:5F,name=Bench Rig"; }
pids+=("$SIM_PID")
IFS= read -r -t 20 line <&"${SIM[0]}"

mkdir -p "$work/home"
env -u DBUS_SESSION_BUS_ADDRESS HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work" \
  DISPLAY=":$display" DBUS_SYSTEM_BUS_ADDRESS="${line#DBUS_SYSTEM_BUS_ADDRESS=}" \
  UI_DIR="$root/ui" node "$root/bench/startup/measure.mjs" "$bin" "$rounds"
