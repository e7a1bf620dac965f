#!/usr/bin/env bash
# Curve editor pointer moves in the real program window: opens the "Custom curve" editor of a
# connected rig-sim rig, drags a node with a few hundred pointer moves sent through the web
# engine's input path, records the page's performance timeline meanwhile and prints per move
# the main thread's work (handler, React's render, the frame that paints it) as p50/p99/max,
# in thread time and wall time; see window_drag.mjs and trace_moves.mjs. (run.sh: the model
# alone, in Node.)
# Usage: bench/curve/window_drag.sh [bin folder] [moves]
#   run it under `flock /tmp/trovik-e2e.lock` (it opens a window on its own Xvfb display)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
E2E_BIN=${1:-$root/build/bin}
# shellcheck source=../../tests/e2e/launch.sh
source "$root/tests/e2e/launch.sh"

e2e_start_display
e2e_start_rig_sim --rig "model=switch2,address=0A:1B:2C:3D:4E:5F,name=Bench Rig"
e2e_start_program
node "$root/bench/curve/window_drag.mjs" "$E2E_DEBUG_PORT" "${2:-400}" "${CURVE_DRAG_TRACE:-$E2E_WORK/trace}"
