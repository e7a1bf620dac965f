#!/usr/bin/env bash
# End to end: the connected window at Halloween and at Christmas (ui/e2e/seasons.e2e.mjs),
# screenshots in build/artifacts/.
# Usage: tests/e2e/seasons.sh [bin folder] [artifacts folder]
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
(cd "$root/ui" && node e2e/seasons.e2e.mjs "$E2E_DEBUG_PORT" "$artifacts") || status=$?
e2e_finish "$status"
