#!/usr/bin/env bash
# Start-up benchmark: cold start to the page's first contentful paint, for the program and
# for a bare QtWebEngine window (the reference), alternating, N rounds each; then, in the
# program, the time from picking the rig in the chooser to the first rig:patch drawn, and
# the memory with a rig connected and idle: resident (host process and the web engine's
# helper processes separately) and proportional (PSS, shared pages split among the processes
# that share them) beside a bare QtWebEngine window's PSS measured idle in the same run. Runs on its own Xvfb display with rig-sim.
# Usage: bench/startup/run.sh [rounds]   (after scripts/build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-5}
E2E_BIN=$root/build/bin
# shellcheck source=../../tests/e2e/launch.sh
source "$root/tests/e2e/launch.sh"

e2e_start_display
e2e_start_rig_sim --rig "model=switch2,address=0A:1B:2C:3D:4E:5F,name=Bench Rig"
mkdir -p "$E2E_WORK/home"
mkdir -p -m 700 "$E2E_WORK/run"
# shellcheck disable=SC2046
env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $(e2e_env) \
  node "$root/bench/startup/measure.mjs" "$E2E_BIN" "$rounds"
