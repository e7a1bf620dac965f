# Shared start-up for the end-to-end tests and the start-up benchmark (source it):
# a private Xvfb display, rig-sim on its private bus with its frame log in a file, and the
# real program as a fresh user with its web engine's remote debugging port open.
# Everything started here is stopped when the sourcing script exits.
#   e2e_start_display
#   e2e_start_rig_sim <rig-sim args…>        sets E2E_BUS; frames go to $E2E_WORK/rig-sim.log;
#                                            control lines come from $E2E_SIM_INPUT if set
#   e2e_write_prefs '<json object>'          the fresh user's preferences.json
#   e2e_start_program                        sets E2E_APP (pid) and E2E_DEBUG_PORT
#   e2e_env                                  prints the environment the program runs with
#   e2e_start_backend                        the local backend; sets E2E_BACKEND_URL and the keys
# The programs are $E2E_BIN/rig-sim and $E2E_BIN/trovik_controller unless E2E_RIG_SIM or
# E2E_PROGRAM name others (the installed package's, say).
# A second program with its own rig, user and log: set E2E_INSTANCE (e.g. "-b") before
# starting its rig-sim and program; files then carry that suffix. Each user has a runtime
# folder of its own: the program runs once per user, and a start finding one running in the
# same folder hands over to it and ends.
E2E_WORK=$(mktemp -d)
E2E_PIDS=()
E2E_INSTANCE=
E2E_BACKEND_DATA=
e2e_cleanup() {
  for p in "${E2E_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$E2E_WORK"
  [ -z "$E2E_BACKEND_DATA" ] || rm -rf "$E2E_BACKEND_DATA"
}
trap e2e_cleanup EXIT

e2e_start_display() {
  mkfifo "$E2E_WORK/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$E2E_WORK/display" \
    2>"$E2E_WORK/xvfb.log" &
  E2E_PIDS+=($!)
  IFS= read -r -t 20 E2E_DISPLAY <"$E2E_WORK/display" || {
    echo "e2e: Xvfb did not start" >&2
    return 1
  }
}

# rig-sim writes its bus address as the first line, then one line per frame.
e2e_sim_log() { echo "$E2E_WORK/rig-sim$E2E_INSTANCE.log"; }
e2e_start_rig_sim() {
  local log
  log=$(e2e_sim_log)
  : >"$log"
  "${E2E_RIG_SIM:-$E2E_BIN/rig-sim}" "$@" <"${E2E_SIM_INPUT:-/dev/null}" >"$log" 2>"$E2E_WORK/rig-sim$E2E_INSTANCE.err" &
  E2E_PIDS+=($!)
  local until=$((SECONDS + 20)) line=
  while [ "$SECONDS" -lt "$until" ]; do
    IFS= read -r line <"$log" || true
    if [[ $line == DBUS_SYSTEM_BUS_ADDRESS=* ]]; then
      E2E_BUS=${line#DBUS_SYSTEM_BUS_ADDRESS=}
      return 0
    fi
    sleep 0.1
  done
  echo "e2e: rig-sim did not start" >&2
  cat "$E2E_WORK/rig-sim$E2E_INSTANCE.err" >&2
  return 1
}

e2e_config_folder() { echo "$E2E_WORK/config$E2E_INSTANCE/com.trovik.dabber.desktop"; }

e2e_write_prefs() {
  mkdir -p "$(e2e_config_folder)"
  printf '%s\n' "$1" >"$(e2e_config_folder)/preferences.json"
  chmod 600 "$(e2e_config_folder)/preferences.json"
}

e2e_free_port() {
  node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})'
}

# The web engine's sandbox needs user namespaces, which containers and CI machines often lack;
# the tests load only the program's own page, so they run without it.
e2e_env() {
  local w=$E2E_WORK i=$E2E_INSTANCE
  echo "HOME=$w/home$i XDG_CONFIG_HOME=$w/config$i XDG_DATA_HOME=$w/data$i" \
    "XDG_CACHE_HOME=$w/cache$i XDG_RUNTIME_DIR=$w/run$i DISPLAY=:$E2E_DISPLAY" \
    "DBUS_SYSTEM_BUS_ADDRESS=$E2E_BUS QTWEBENGINE_DISABLE_SANDBOX=1"
}

# The update check asks a closed loopback port unless a test serves a manifest, so no test
# looks up the real update server.
e2e_start_program() {
  mkdir -p "$E2E_WORK/home$E2E_INSTANCE"
  mkdir -p -m 700 "$E2E_WORK/run$E2E_INSTANCE"
  E2E_DEBUG_PORT=$(e2e_free_port)
  # shellcheck disable=SC2046
  env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $(e2e_env) \
    QTWEBENGINE_REMOTE_DEBUGGING="127.0.0.1:$E2E_DEBUG_PORT" \
    TROVIK_UPDATE_MANIFEST="${TROVIK_UPDATE_MANIFEST:-http://127.0.0.1:9/latest.json}" \
    "${E2E_PROGRAM:-$E2E_BIN/trovik_controller}" >"$E2E_WORK/app$E2E_INSTANCE.log" 2>&1 &
  E2E_APP=$!
  E2E_PIDS+=("$E2E_APP")
}

# Ends the test: fails when the program died on the way, and shows its log on failure.
e2e_finish() {
  local status=$1
  if ! kill -0 "$E2E_APP" 2>/dev/null; then
    echo "e2e: the program ended early" >&2
    status=1
  fi
  if [ "$status" -ne 0 ]; then
    local log
    for log in "$E2E_WORK"/app*.log; do
      echo "---- program log ${log##*/}" >&2
      tail -40 "$log" >&2
    done
    for log in "$E2E_WORK"/rig-sim*.log; do
      echo "---- rig-sim log ${log##*/} (last frames)" >&2
      tail -20 "$log" >&2
    done
  fi
  return "$status"
}

# The local backend in a folder of its own (the database may run as another account, so the
# folder is outside the private work folder). Reads the lines it prints first.
e2e_start_backend() {
  E2E_BACKEND_DATA=$(mktemp -d)
  chmod 755 "$E2E_BACKEND_DATA"
  mkfifo "$E2E_WORK/backend"
  TROVIK_BACKEND_SKIP_SETUP=1 "$E2E_ROOT/scripts/backend" --data "$E2E_BACKEND_DATA/data" \
    >"$E2E_WORK/backend" 2>"$E2E_WORK/backend.err" &
  E2E_PIDS+=($!)
  local line
  exec 4<"$E2E_WORK/backend"
  while IFS= read -r -t 180 line <&4; do
    case $line in
      API_URL=*) E2E_BACKEND_URL=${line#API_URL=} ;;
      ANON_KEY=*) E2E_ANON_KEY=${line#ANON_KEY=} ;;
      SERVICE_ROLE_KEY=*) E2E_SERVICE_KEY=${line#SERVICE_ROLE_KEY=}; break ;;
    esac
  done
  # Keep draining what the server prints so it never blocks on a full pipe.
  cat <&4 >/dev/null &
  E2E_PIDS+=($!)
  exec 4<&-
  [ -n "${E2E_SERVICE_KEY:-}" ] || {
    echo "e2e: the local backend did not start" >&2
    tail -20 "$E2E_WORK/backend.err" >&2
    return 1
  }
}

# The whole of a test that drives one connected-rig page script: display, the rig "Trovik E2E"
# on rig-sim, the program, then `node ui/e2e/<script> <debugging port> <artifacts> <rig-sim log>
# [script args…]`. Extra rig keys (comma-separated key=value, e.g. an older firmware) are
# added to the rig's own.
#   e2e_run_page_script <script> [extra rig keys] [script args…]
e2e_run_page_script() {
  local script=$1 keys=${2:-}
  shift
  [ $# -gt 0 ] && shift
  e2e_start_display
  e2e_start_rig_sim --rig "model=switch2,address=0A:1B:2C:3D:4E:5F,name=Trovik E2E,rssi=-55${keys:+,$keys}"
  e2e_start_program
  local status=0
  (cd "$E2E_ROOT/ui" && node "e2e/$script" "$E2E_DEBUG_PORT" "$E2E_ARTIFACTS" \
    "$(e2e_sim_log)" "$@") || status=$?
  e2e_finish "$status"
}
