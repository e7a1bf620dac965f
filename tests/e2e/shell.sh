#!/usr/bin/env bash
# End to end: the window around the screens (header, sheets, dialogs, notices, layout modes,
# navigation bar) in the real program on its own Xvfb display against rig-sim, driven by
# ui/e2e/shell.e2e.mjs; the program is restarted once to check what it keeps.
# Usage: tests/e2e/shell.sh [bin folder] [artifacts folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
E2E_BIN=${1:-$root/build/bin}
artifacts=${2:-$root/build/artifacts}
mkdir -p "$artifacts"
# shellcheck source=launch.sh
source "$root/tests/e2e/launch.sh"

e2e_start_display
e2e_start_rig_sim --rig "model=switch2,address=0A:1B:2C:3D:4E:5F,name=Trovik E2E,rssi=-55"
e2e_start_program

run_phase() {
  (cd "$root/ui" && node e2e/shell.e2e.mjs "$E2E_DEBUG_PORT" "$artifacts" \
    "$E2E_WORK/rig-sim.log" "$1")
}

status=0
run_phase first || status=$?
if [ "$status" -eq 0 ]; then
  kill "$E2E_APP"
  wait "$E2E_APP" 2>/dev/null || true
  e2e_start_program
  run_phase restarted || status=$?
fi
e2e_finish "$status"
