#!/usr/bin/env bash
# End to end: the local control API of the real program (under Xvfb, with rig-sim), switched
# on through the preference file, driven over real HTTP on 127.0.0.1:8787, its event stream
# read and its stream overlay opened in a bare web view (ui/e2e/local_api.e2e.mjs); the same
# program start serves Home Assistant through Debian's mosquitto broker, which the page script
# starts on a free port with a password file, and a second one that speaks TLS only.
# Usage: tests/e2e/local_api.sh [bin folder] [artifacts folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
E2E_BIN=${1:-$root/build/bin}
artifacts=${2:-$root/build/artifacts}
mkdir -p "$artifacts"
# shellcheck source=launch.sh
source "$root/tests/e2e/launch.sh"

# The API's port is fixed; another program on it would answer in our place.
if (exec 3<>/dev/tcp/127.0.0.1/8787) 2>/dev/null; then
  echo "e2e: 127.0.0.1:8787 is already taken; stop the program that holds it" >&2
  exit 1
fi

# The TLS broker's certificate, made out to "localhost"; the program trusts it as the system's
# store would, through SSL_CERT_FILE (OpenSSL reads it in place of the store).
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj /CN=localhost -addext subjectAltName=DNS:localhost \
  -keyout "$E2E_WORK/tls-key.pem" -out "$E2E_WORK/tls-cert.pem" 2>/dev/null
export SSL_CERT_FILE="$E2E_WORK/tls-cert.pem" E2E_TLS_CERT="$E2E_WORK/tls-cert.pem" \
  E2E_TLS_KEY="$E2E_WORK/tls-key.pem"

e2e_start_display
e2e_start_rig_sim --rig "model=switch2,address=0A:1B:2C:3D:4E:5F,name=Trovik E2E"
e2e_write_prefs '{"switch2_local_enabled": "1", "switch2_social_enabled": "1"}'
e2e_start_program

# The overlay's browser source: a web view of its own with its own debugging port.
viewer_port=$(e2e_free_port)
# shellcheck disable=SC2046
env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $(e2e_env) \
  QTWEBENGINE_REMOTE_DEBUGGING="127.0.0.1:$viewer_port" \
  "$E2E_BIN/overlay_viewer" >"$E2E_WORK/viewer.log" 2>&1 &
E2E_PIDS+=("$!")

status=0
(cd "$root/ui" && node e2e/local_api.e2e.mjs "$E2E_DEBUG_PORT" "$artifacts" \
  "$(e2e_config_folder)/preferences.json" "$E2E_WORK/rig-sim.log" "$viewer_port") || status=$?
e2e_finish "$status"
