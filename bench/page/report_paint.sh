#!/usr/bin/env bash
# Status report to painted temperature, in the real program window: rig-sim sends a stream
# of A9 status reports (its own periodic ones muted), each with a new chamber temperature,
# and the page notes per report when the host's message reached it, when the readout's DOM
# changed and when the frame showing it was drawn. Prints p50/p99/max; see report_paint.mjs.
# Usage: bench/page/report_paint.sh [bin folder] [reports] [reports per second]
#   run it under `flock /tmp/trovik-e2e.lock` (it opens a window on its own Xvfb display)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
E2E_BIN=${1:-$root/build/bin}
# shellcheck source=../../tests/e2e/launch.sh
source "$root/tests/e2e/launch.sh"

e2e_start_display
# rig-sim reads control lines from a pipe the measuring script writes into; this shell
# holds the pipe open so rig-sim never sees its end.
mkfifo "$E2E_WORK/control"
exec 5<>"$E2E_WORK/control"
E2E_SIM_INPUT=$E2E_WORK/control
e2e_start_rig_sim --rig "model=switch2,address=0A:1B:2C:3D:4E:5F,name=Bench Rig"
e2e_start_program
node "$root/bench/page/report_paint.mjs" "$E2E_DEBUG_PORT" "$(e2e_sim_log)" \
  "$E2E_WORK/control" "${2:-600}" "${3:-20}"
