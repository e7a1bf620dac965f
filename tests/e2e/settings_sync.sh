#!/usr/bin/env bash
# End to end: settings sync between two computers on one account, driven by
# ui/e2e/settings_sync.e2e.mjs in two real programs on one Xvfb display against the local
# backend. A changes a synced setting and quits at once (before its upload); B changes
# another; A starts again. Both programs end with both changes, and the account's row has
# both. Screenshots go to build/artifacts/.
# Usage: tests/e2e/settings_sync.sh [bin folder] [artifacts folder]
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
e2e_start_rig_sim --rig "model=switch2,address=0A:1B:2C:3D:4E:81,name=Trovik E2E,rssi=-55"
bus_a=$E2E_BUS
e2e_start_program
port_a=$E2E_DEBUG_PORT app_a=$E2E_APP
E2E_INSTANCE=-b
e2e_start_rig_sim --rig "model=switch2,address=0A:1B:2C:3D:4E:82,name=Trovik E2E B,rssi=-55"
e2e_start_program
port_b=$E2E_DEBUG_PORT app_b=$E2E_APP

script() {
  (cd "$E2E_ROOT/ui" && node e2e/settings_sync.e2e.mjs "$@" "$E2E_ARTIFACTS" "$E2E_BACKEND_URL" \
    "$E2E_SERVICE_KEY")
}

status=0
# A quits (SIGTERM, as the desktop's log-out sends) within the quiet time of its change.
script before "$port_a" "$app_a" "$port_b" || status=$?
if [ "$status" -eq 0 ]; then
  wait "$app_a" || { echo "e2e: program A did not quit cleanly" >&2; status=1; }
fi
if [ "$status" -eq 0 ]; then
  grep -q '"switch2_social_settings_pending"' "$E2E_WORK/config/com.trovik.dabber.desktop/preferences.json" ||
    { echo "e2e: A kept no mark of its unsent change" >&2; status=1; }
fi
if [ "$status" -eq 0 ]; then
  E2E_INSTANCE=""
  E2E_BUS=$bus_a
  e2e_start_program
  script after "$E2E_DEBUG_PORT" "$E2E_APP" "$port_b" || status=$?
fi
kill -0 "$app_b" 2>/dev/null || { echo "e2e: program B ended early" >&2; status=1; }
e2e_finish "$status"
