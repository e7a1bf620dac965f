#!/usr/bin/env bash
# POST /command round trips through the whole program: 10 keep-alive clients for 10 s send
# set_light_mode to the real program (under Xvfb, local API on), whose answer comes after the
# frame is written to rig-sim. Prints wrk's latency distribution. Installs wrk.
# Usage: bench/local_api/rig_round_trip.sh   (after scripts/build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dpkg-query -W -f='${Status}' wrk 2>/dev/null | grep -q "install ok installed" ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends wrk >/dev/null
E2E_BIN=$root/build/bin
# shellcheck source=../../tests/e2e/launch.sh
source "$root/tests/e2e/launch.sh"

e2e_start_display
e2e_start_rig_sim --rig "model=switch2,address=0A:1B:2C:3D:4E:5F,name=Bench Rig"
e2e_write_prefs '{"switch2_local_enabled": "1", "switch2_social_enabled": "1"}'
e2e_start_program
node "$root/bench/local_api/connect_rig.mjs" "$E2E_DEBUG_PORT" "Bench Rig"
token=$(node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1])).local_api_token)' \
  "$(e2e_config_folder)/preferences.json")

cat >"$E2E_WORK/post.lua" <<LUA
wrk.method = "POST"
wrk.body = '{"token":"$token","action":"set_light_mode","args":{"mode":"Grape Ape"}}'
wrk.headers["Content-Type"] = "application/json"
response = function(status, headers, body)
  if status ~= 200 or not body:find('"ok":true', 1, true) then
    io.stderr:write("unexpected answer: " .. status .. " " .. body .. "\n")
    os.exit(1)
  end
end
LUA
echo "== POST /command set_light_mode through the program to rig-sim, 10 clients, 10 s"
wrk -t${THREADS:-2} -c${CLIENTS:-10} -d10s --latency -s "$E2E_WORK/post.lua" http://127.0.0.1:8787/command
echo "frames rig-sim received: $(grep -c '^rx .* B9 ' "$E2E_WORK/rig-sim.log" || true) B9"
