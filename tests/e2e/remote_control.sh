#!/usr/bin/env bash
# End to end: accounts and remote control against the local backend, driven by
# ui/e2e/remote_control.e2e.mjs in two real programs on one Xvfb display, each with its own
# rig on rig-sim and its own user. The programs reach the backend through a relay that can
# cut their realtime sockets. A's local API holds 127.0.0.1:8787, so B's stays off and says so.
# Program A also saves its diagnostics from Settings with every secret set (answering the save
# dialog with xdotool). Screenshots go to build/artifacts/.
# Usage: tests/e2e/remote_control.sh [bin folder] [artifacts folder]
set -euo pipefail
E2E_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
E2E_BIN=${1:-$E2E_ROOT/build/bin}
E2E_ARTIFACTS=${2:-$E2E_ROOT/build/artifacts}
mkdir -p "$E2E_ARTIFACTS"
# shellcheck source=launch.sh
source "$E2E_ROOT/tests/e2e/launch.sh"

e2e_start_backend
backend_port=${E2E_BACKEND_URL##*:}
mkfifo "$E2E_WORK/cutter"
(cd "$E2E_ROOT/ui" && exec node e2e/socket_cutter.mjs "$backend_port") >"$E2E_WORK/cutter" &
cutter=$!
E2E_PIDS+=("$cutter")
exec 5<"$E2E_WORK/cutter"
IFS= read -r -t 20 line <&5
cat <&5 >/dev/null &
E2E_PIDS+=($!)
exec 5<&-
relay="http://127.0.0.1:${line#PORT=}"

export TROVIK_BACKEND_URL=$relay TROVIK_BACKEND_ANON_KEY=$E2E_ANON_KEY
e2e_start_display
e2e_start_rig_sim --rig "model=switch2,address=0A:1B:2C:3D:4E:5F,name=Trovik E2E,rssi=-55"
# The local API on too, so program A keeps its local token beside the account's secrets.
e2e_write_prefs '{"switch2_local_enabled": "1"}'
e2e_start_program
port_a=$E2E_DEBUG_PORT app_a=$E2E_APP log_a=$(e2e_sim_log)
# A's local API listens before B starts, so B finds 127.0.0.1:8787 taken and says so.
until=$((SECONDS + 60))
until (exec 3<>/dev/tcp/127.0.0.1/8787) 2>/dev/null; do
  [ "$SECONDS" -lt "$until" ] || { echo "e2e: program A's local API never listened" >&2; exit 1; }
  sleep 0.1
done
export E2E_DISPLAY E2E_CONFIG_A E2E_STATE_A
E2E_CONFIG_A=$(e2e_config_folder)
E2E_STATE_A=$E2E_WORK/home/.local/state/com.trovik.dabber.desktop
E2E_INSTANCE=-b
e2e_start_rig_sim --rig "model=switch2,address=0A:1B:2C:3D:4E:60,name=Trovik E2E B,rssi=-55"
e2e_start_program
port_b=$E2E_DEBUG_PORT log_b=$(e2e_sim_log)

status=0
(cd "$E2E_ROOT/ui" && node e2e/remote_control.e2e.mjs "$port_a" "$log_a" "$port_b" "$log_b" \
  "$E2E_ARTIFACTS" "$relay" "$cutter" "$E2E_SERVICE_KEY") || status=$?
kill -0 "$app_a" 2>/dev/null || { echo "e2e: program A ended early" >&2; status=1; }
# The relay's cut reached program A's realtime socket (and the commands after it still ran).
if [ "$status" -eq 0 ] && ! grep -q "backend: realtime connection lost" "$E2E_WORK/app.log"; then
  echo "e2e: program A never lost its realtime socket" >&2
  status=1
fi
e2e_finish "$status"
