#!/usr/bin/env bash
# End to end: two people with a rig each use the Social view against the local backend, driven
# by ui/e2e/community.e2e.mjs in two real programs on one Xvfb display, each with its own rig
# on rig-sim and its own account: display names reviewed by the maintainer, friends by code, a
# friend's rig and a copy of one of its profiles. Screenshots go to build/artifacts/.
# Usage: tests/e2e/community.sh [bin folder] [artifacts folder]
set -euo pipefail
E2E_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
E2E_BIN=${1:-$E2E_ROOT/build/bin}
E2E_ARTIFACTS=${2:-$E2E_ROOT/build/artifacts}
mkdir -p "$E2E_ARTIFACTS"
# shellcheck source=launch.sh
source "$E2E_ROOT/tests/e2e/launch.sh"

e2e_start_backend
export TROVIK_BACKEND_URL=$E2E_BACKEND_URL TROVIK_BACKEND_ANON_KEY=$E2E_ANON_KEY
e2e_start_display
e2e_start_rig_sim --rig "model=switch2,address=0A:1B:2C:3D:4E:71,name=Trovik E2E,serial=SW2E2EA001,rssi=-55"
e2e_start_program
port_a=$E2E_DEBUG_PORT app_a=$E2E_APP log_a=$(e2e_sim_log)
E2E_INSTANCE=-b
e2e_start_rig_sim --rig "model=switch2,address=0A:1B:2C:3D:4E:72,name=Trovik E2E B,serial=SW2E2EB001,rssi=-55"
e2e_start_program
port_b=$E2E_DEBUG_PORT app_b=$E2E_APP log_b=$(e2e_sim_log)

status=0
(cd "$E2E_ROOT/ui" && node e2e/community.e2e.mjs "$port_a" "$log_a" "$port_b" "$log_b" \
  "$E2E_ARTIFACTS" "$E2E_BACKEND_URL" "$E2E_SERVICE_KEY") || status=$?
kill -0 "$app_a" 2>/dev/null || { echo "e2e: program A ended early" >&2; status=1; }
kill -0 "$app_b" 2>/dev/null || { echo "e2e: program B ended early" >&2; status=1; }
e2e_finish "$status"
