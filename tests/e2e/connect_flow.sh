#!/usr/bin/env bash
# End to end: the real program on its own Xvfb display, talking to rig-sim on a private
# D-Bus bus, driven through the web engine's remote debugging port with puppeteer-core
# (ui/e2e/connect_flow.e2e.mjs). Screenshots go to build/artifacts/.
# Usage: tests/e2e/connect_flow.sh [bin folder] [artifacts folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${1:-$root/build/bin}
artifacts=${2:-$root/build/artifacts}
mkdir -p "$artifacts"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to the fifo.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
IFS= read -r -t 20 display <"$work/display" || { echo "e2e: Xvfb did not start" >&2; exit 1; }

# The simulated rig; it prints the address of its private bus first.
coproc SIM { exec "$bin/rig-sim" --rig "model=switch2,address=0A:1B:2C:3D:4E:5F,name=Trovik E2E,rssi=-55"; }
pids+=("$SIM_PID")
IFS= read -r -t 20 line <&"${SIM[0]}" || { echo "e2e: rig-sim did not start" >&2; exit 1; }
bus=${line#DBUS_SYSTEM_BUS_ADDRESS=}

port=$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')

# A fresh user: no saved window state or preferences.
mkdir -p "$work/home"
env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work" DISPLAY=":$display" \
  DBUS_SYSTEM_BUS_ADDRESS="$bus" QTWEBENGINE_REMOTE_DEBUGGING="127.0.0.1:$port" \
  "$bin/trovik_controller" >"$work/app.log" 2>&1 &
app=$!
pids+=("$app")

status=0
(cd "$root/ui" && node e2e/connect_flow.e2e.mjs "$port" "$artifacts") || status=$?
if ! kill -0 "$app" 2>/dev/null; then
  echo "e2e: the program ended early" >&2
  status=1
fi
if [ "$status" -ne 0 ]; then
  echo "---- program log" >&2
  tail -40 "$work/app.log" >&2
fi
exit $status
