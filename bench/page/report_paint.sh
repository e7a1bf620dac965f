#!/usr/bin/env bash
# Status report to painted temperature, in the real program window: rig-sim sends a stream
# of A9 status reports (its own periodic ones muted), each with a new chamber temperature,
# and the page notes per report when the host's message reached it, when the readout's DOM
# changed and when the frame showing it was drawn. Prints p50/p99/max per pass and how many
# reports missed the first frame after their arrival; see report_paint.mjs. Passes: reports
# at randomly jittered gaps around the rate ("jitter"), at exactly the rate ("fixed"), or
# both (the default). The passes' performance traces go to build/artifacts/.
# Usage: bench/page/report_paint.sh [bin folder] [reports per pass] [reports per second]
#                                   [jitter|fixed|both]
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
mkdir -p "$root/build/artifacts"
node "$root/bench/page/report_paint.mjs" "$E2E_DEBUG_PORT" "$(e2e_sim_log)" \
  "$E2E_WORK/control" "${2:-600}" "${3:-20}" "${4:-both}" "$root/build/artifacts"
