#!/usr/bin/env bash
# End to end: the controller screen, driven by ui/e2e/controller.e2e.mjs, in the real
# program on its own Xvfb display against rig-sim: once on a rig whose firmware has quick
# adjust, once on an older one. Screenshots go to build/artifacts/.
# Usage: tests/e2e/controller.sh [bin folder] [artifacts folder]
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
    e2e_run_page_script controller.e2e.mjs "$@"
  )
}
echo "# firmware with quick adjust"
run "" current
echo "# firmware from before quick adjust"
run "firmware=SW2-261101-1.3" old
