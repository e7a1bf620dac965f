#!/usr/bin/env bash
# End to end: the real program on its own Xvfb display, talking to rig-sim on a private
# D-Bus bus, driven through the web engine's remote debugging port with puppeteer-core
# (ui/e2e/connect_flow.e2e.mjs). Screenshots go to build/artifacts/.
# Usage: tests/e2e/connect_flow.sh [bin folder] [artifacts folder]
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

status=0
(cd "$root/ui" && node e2e/connect_flow.e2e.mjs "$E2E_DEBUG_PORT" "$artifacts") || status=$?
e2e_finish "$status"
