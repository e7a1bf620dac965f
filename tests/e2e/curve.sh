#!/usr/bin/env bash
# End to end: the curve editor, dragged with pointer events by ui/e2e/curve.e2e.mjs, in the real
# program on its own Xvfb display against rig-sim; then a rig whose stored curve is steeper
# than it can heat, shown with its rate warning. Screenshots go to build/artifacts/.
# Usage: tests/e2e/curve.sh [bin folder] [artifacts folder]
set -euo pipefail
E2E_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
E2E_BIN=${1:-$E2E_ROOT/build/bin}
E2E_ARTIFACTS=${2:-$E2E_ROOT/build/artifacts}
mkdir -p "$E2E_ARTIFACTS"

# Each run in its own subshell, so its display, rig-sim and program end with it.
run() {
  (
    # shellcheck source=launch.sh
    source "$E2E_ROOT/tests/e2e/launch.sh"
    e2e_run_page_script curve.e2e.mjs "$@"
  )
}
echo "# dragging and applying"
run "" drag
echo "# a rig curve that breaks a rate limit"
run "curve=400@0/600@5/590@10" violation
