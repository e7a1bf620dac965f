#!/usr/bin/env bash
# End to end: the window around the screens (header, sheets, dialogs, notices, layout modes,
# navigation bar) in the real program on its own Xvfb display against rig-sim, driven by
# ui/e2e/shell.e2e.mjs; the program is restarted once to check what it keeps. In between,
# the program is started a second time for the same user while another window covers its
# own: the running window comes to the front and the second start ends.
# Usage: tests/e2e/shell.sh [bin folder] [artifacts folder]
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

run_phase() {
  (cd "$root/ui" && node e2e/shell.e2e.mjs "$E2E_DEBUG_PORT" "$artifacts" \
    "$E2E_WORK/rig-sim.log" "$1")
}

# The name of the top-most shown window of the two (xwininfo lists the top-most first).
top_window() {
  local id name
  while read -r id name; do
    if xwininfo -display ":$E2E_DISPLAY" -id "$id" | grep -q "Map State: IsViewable"; then
      echo "$name"
      return
    fi
  done < <(xwininfo -display ":$E2E_DISPLAY" -root -children |
    grep -o -E '0x[0-9a-f]+ "(Trovik Switch Controller|cover)"')
}

second_start() {
  xmessage -display ":$E2E_DISPLAY" -name cover -title cover -geometry 1280x1024+0+0 \
    "another program's window" 2>/dev/null &
  E2E_PIDS+=($!)
  local until=$((SECONDS + 20))
  while [ "$(top_window)" != '"cover"' ]; do
    [ "$SECONDS" -lt "$until" ] || { echo "e2e: the covering window never came up" >&2; return 1; }
    sleep 0.1
  done
  echo "ok - another window covers the program's"
  local code=0
  # shellcheck disable=SC2046
  timeout 60 env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $(e2e_env) \
    "$E2E_BIN/trovik_controller" >"$E2E_WORK/second.log" 2>&1 || code=$?
  if [ "$code" -ne 0 ] || ! grep -q "already running; its window was brought to the front" \
    "$E2E_WORK/second.log"; then
    echo "e2e: the second start did not hand over and end (exit $code)" >&2
    cat "$E2E_WORK/second.log" >&2
    return 1
  fi
  echo "ok - the second start handed over and ended"
  kill -0 "$E2E_APP" || { echo "e2e: the running program ended" >&2; return 1; }
  local running
  running=$(pgrep -c -x -f "$E2E_BIN/trovik_controller" || true)
  [ "$running" = 1 ] || { echo "e2e: $running programs run, not one" >&2; return 1; }
  echo "ok - one program runs"
  until=$((SECONDS + 10))
  while [ "$(top_window)" != '"Trovik Switch Controller"' ]; do
    [ "$SECONDS" -lt "$until" ] || { echo "e2e: the window stayed covered" >&2; return 1; }
    sleep 0.1
  done
  echo "ok - the running window came to the front"
}

status=0
run_phase first || status=$?
[ "$status" -ne 0 ] || second_start || status=$?
if [ "$status" -eq 0 ]; then
  kill "$E2E_APP"
  wait "$E2E_APP" 2>/dev/null || true
  e2e_start_program
  run_phase restarted || status=$?
fi
e2e_finish "$status"
