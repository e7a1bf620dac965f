#!/usr/bin/env bash
# Soak: the program for a long time against rig-sim and the local backend with everything on
# (Social signed in, the rig claimed and syncing, remote control with a command a minute
# through rig-api, the local API polled every second with one event stream open, Home
# Assistant on a real mosquitto with a command every 3 minutes, the rig's link dropped every
# 5 minutes and the realtime socket cut every 7). bench/soak/soak.mjs drives it and reports
# commands sent and run exactly once, drops recovered, syncs, and the program's PSS, open
# descriptors and threads at the start and every 10 minutes. Not run by scripts/test.
# It takes the local API's port and the backend's ports: run it in a network namespace of
# its own:
#   unshare -n sh -c 'ip link set lo up && bench/soak/run.sh --minutes 60'
# Usage: bench/soak/run.sh [--minutes N] [--bin DIR] [--out DIR]
set -euo pipefail
E2E_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
minutes=60
E2E_BIN=$E2E_ROOT/build/bin
out=$E2E_ROOT/build/soak
while [ $# -gt 0 ]; do
  case $1 in
    --minutes) minutes=$2; shift 2 ;;
    --bin) E2E_BIN=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: $0 [--minutes N] [--bin DIR] [--out DIR]" >&2; exit 2 ;;
  esac
done
mkdir -p "$out"
out=$(cd "$out" && pwd)  # the driver runs from ui/
# shellcheck source=../../tests/e2e/launch.sh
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

# rig-sim's control lines come from a pipe this shell keeps open, so the driver can drop the
# link whenever it likes.
mkfifo "$E2E_WORK/sim-input"
exec 7<>"$E2E_WORK/sim-input"
export E2E_SIM_INPUT=$E2E_WORK/sim-input
address=0A:1B:2C:3D:4E:70
e2e_start_display
e2e_start_rig_sim --rig "model=switch2,address=$address,name=Trovik Soak,rssi=-55"
e2e_write_prefs '{"switch2_local_enabled": "1", "switch2_autoconnect": "1"}'
e2e_start_program

status=0
(cd "$E2E_ROOT/ui" && node "$E2E_ROOT/bench/soak/soak.mjs" \
  --port "$E2E_DEBUG_PORT" --sim-log "$(e2e_sim_log)" --sim-input "$E2E_SIM_INPUT" \
  --address "$address" --backend "$relay" --cutter "$cutter" --service-key "$E2E_SERVICE_KEY" \
  --app "$E2E_APP" --config "$(e2e_config_folder)" \
  --state "$E2E_WORK/home/.local/state/com.trovik.dabber.desktop" \
  --minutes "$minutes" --out "$out") || status=$?
cp "$E2E_WORK/app.log" "$out/program.log" 2>/dev/null || true
e2e_finish "$status"
