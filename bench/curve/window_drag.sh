#!/usr/bin/env bash
# Curve editor pointer moves in the real program window: opens the "Custom curve" editor of a
# connected rig-sim rig, drags nodes with a few hundred pointer moves each, sent through the
# web engine's input path about one per display frame, and records the page's performance
# timeline meanwhile. Prints, per pointer move, the budget figure "bounds + drag + redraw":
#   TOTAL = main-thread time of the task that dispatched the pointermove through the task
#           that painted the frame showing it (one task when the page draws from the handler):
#           the handler (bounds and drag step, writing the new positions onto the elements),
#           any other script in those tasks (animation-frame callbacks, a React render),
#           style, layout, pre-paint, paint and the commit to the compositor; idle time in
#           between is not counted, other work that ran in those tasks is;
# with its parts (handler, script, style, layout, paint), as p50/p99/max in thread time (the
# CPU the page's main thread got: steer by it on a busy machine) and wall time. Two drags: a
# middle node moved freely, then the last node held at the right edge (span growing every
# frame). Then, for reference, frames with no pointer whose only change is one node moved
# from an animation-frame callback: the page's own cost of a frame. Tracing slows the page a
# little, so all figures are on the high side. See window_drag.mjs and trace_moves.mjs.
# (run.sh: the model alone, in Node.) CURVE_DRAG_TRACE=<base> keeps the traces as
# <base>-drag.json, <base>-edge.json and <base>-floor.json.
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
