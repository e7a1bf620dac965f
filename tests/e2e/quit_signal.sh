#!/usr/bin/env bash
# End to end: SIGTERM to the running program with a rig connected ends it the way closing the
# window does: exit status 0, the window state saved, and the rig link closed (rig-sim logs
# "link <address> closed"); and the web engine's start-up parameters were not printed.
# Then closing the main window ends the program while the tipping window is still open.
# Usage: tests/e2e/quit_signal.sh [bin folder] [artifacts folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
E2E_BIN=${1:-$root/build/bin}
# shellcheck source=launch.sh
source "$root/tests/e2e/launch.sh"

rig=0A:1B:2C:3D:4E:5F
e2e_start_display
e2e_start_rig_sim --rig "model=switch2,address=$rig,name=Trovik E2E"
# A known rig with auto-connect on: the program links to it by itself.
e2e_write_prefs "{\"switch2_autoconnect\": \"1\", \"switch2_device_id\": \"$rig\",
  \"switch2_device_type\": \"switch2\"}"
e2e_start_program

fail() {
  echo "e2e: $*" >&2
  echo "---- program log" >&2
  tail -40 "$E2E_WORK/app.log" >&2
  echo "---- rig-sim log" >&2
  tail -10 "$E2E_WORK/rig-sim.log" >&2
  exit 1
}

until=$((SECONDS + 90))
until grep -q "^tx $rig A9" "$E2E_WORK/rig-sim.log"; do
  [ "$SECONDS" -lt "$until" ] || fail "the rig was never connected"
  kill -0 "$E2E_APP" 2>/dev/null || fail "the program ended early"
  sleep 0.2
done

kill -TERM "$E2E_APP"
status=0
wait "$E2E_APP" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
[ -s "$(e2e_config_folder)/.window-state.json" ] || fail "no window state saved"
grep -q "^link $rig closed" "$E2E_WORK/rig-sim.log" || fail "rig-sim did not see the link end"
# The web engine's start-up parameters stay out of the default output.
! grep -q "qt.webenginecontext" "$E2E_WORK/app.log" || fail "the web engine's start-up dump was printed"
echo "quit on SIGTERM: status 0, window state saved, link closed"

# Closing the main window with the tipping window open ends the program. A stand-in widget
# script (a data: address, no network) puts up the button the tipping flow presses.
export TROVIK_TIP_WIDGET_SCRIPT="data:text/javascript,document.body.insertAdjacentHTML(%22beforeend%22,%22%3Cbutton%20id=bmc-wbtn%3ETip%3C/button%3E%22)"
e2e_start_program
(cd "$root/ui" && node e2e/tip_window.e2e.mjs "$E2E_DEBUG_PORT") || fail "the tipping window did not open"
until=$((SECONDS + 20))
until DISPLAY=":$E2E_DISPLAY" xprop -name "Buy me a dab" WM_NAME >/dev/null 2>&1; do
  [ "$SECONDS" -lt "$until" ] || fail "no window titled \"Buy me a dab\""
  sleep 0.2
done
DISPLAY=":$E2E_DISPLAY" python3 "$root/tests/e2e/close_window.py" "Trovik Switch Controller"
until=$((SECONDS + 20))
while kill -0 "$E2E_APP" 2>/dev/null; do
  [ "$SECONDS" -lt "$until" ] || fail "the program still runs 20 s after its main window closed"
  sleep 0.2
done
status=0
wait "$E2E_APP" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after the main window closed"
echo "closing the main window with the tipping window open: the program ends, status 0"
