#!/usr/bin/env bash
# The Debian package as a person installs it: `apt-get install ./<package>.deb` into this
# system, the installed program on its own Xvfb display against the installed rig simulator,
# with the build tree hidden from it, connects the rig through its page and answers GET /state
# on the local API (ui/e2e/installed.e2e.mjs, screenshot build/artifacts/installed-program.png);
# then `apt-get purge` leaves none of the package's files behind.
# Needs root (it installs into the system) and 127.0.0.1:8787 free; exits 77 (skipped) when
# not root. Usage: tests/packaging/install_test.sh [build folder] [artifacts folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
artifacts=${2:-$build/artifacts}
mkdir -p "$artifacts"

if [ "$(id -u)" -ne 0 ]; then
  echo "install test: skipped, it installs into the system and needs root" >&2
  exit 77
fi
shopt -s nullglob
debs=("$build"/package/*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "install test: expected one package in $build/package/; run scripts/package" >&2
  exit 1
fi
deb=${debs[0]}
name=$(dpkg-deb --field "$deb" Package)
if dpkg-query -W -f='${db:Status-Status}' "$name" 2>/dev/null | grep -qv '^not-installed$'; then
  echo "install test: $name is already installed here; remove it first (apt-get purge $name)" >&2
  exit 1
fi
if (exec 3<>/dev/tcp/127.0.0.1/8787) 2>/dev/null; then
  echo "install test: 127.0.0.1:8787 is already taken; stop the program that holds it" >&2
  exit 1
fi

apt() {
  DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600 "$@"
}

# What the package holds, and which of its folders were there before (shared ones).
mapfile -t paths < <(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's#^\./#/#; s#/$##' | grep -v '^$')
existed=()
for p in "${paths[@]}"; do [ -d "$p" ] && existed+=("$p"); done

# shellcheck source=../e2e/launch.sh
source "$root/tests/e2e/launch.sh"
installed=0
finish() {
  local status=$?
  e2e_cleanup
  if [ "$installed" -eq 1 ]; then apt purge "$name" >/dev/null || status=1; fi
  exit "$status"
}
trap finish EXIT

echo "== apt-get install $deb"
# Without the recommended extras (browser opener, emoji font, Wayland): the program needs only
# what the package depends on.
apt install --no-install-recommends "$deb" >"$E2E_WORK/apt.log" 2>&1 || {
  cat "$E2E_WORK/apt.log" >&2
  exit 1
}
installed=1
program=$(command -v trovik-controller)
simulator=$(command -v trovik-rig-simulator)
echo "ok - installed $(dpkg-query -W -f='${Package} ${Version}' "$name") as $program and $simulator"

# The installed program runs with the repository hidden behind an empty folder, so nothing it
# needs can come from the build tree.
cat >"$E2E_WORK/installed-program" <<SCRIPT
#!/bin/sh
exec unshare --mount sh -c 'mount -t tmpfs -o ro none "\$0" && cd / && exec "\$1"' "$root" "$program"
SCRIPT
chmod +x "$E2E_WORK/installed-program"
# shellcheck disable=SC2034  # both read by launch.sh
E2E_PROGRAM=$E2E_WORK/installed-program E2E_RIG_SIM=$simulator

e2e_start_display
e2e_start_rig_sim --rig "model=switch2,address=0A:1B:2C:3D:4E:5F,name=Trovik E2E,rssi=-55"
e2e_write_prefs '{"switch2_local_enabled": "1", "switch2_social_enabled": "1"}'
e2e_start_program
status=0
(cd "$root/ui" && node e2e/installed.e2e.mjs "$E2E_DEBUG_PORT" "$artifacts") || status=$?
e2e_finish "$status" || exit 1
# Nothing of the package runs any more while it is removed.
for p in "${E2E_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
wait 2>/dev/null || true

echo "== apt-get purge $name"
apt purge "$name" >"$E2E_WORK/apt.log" 2>&1 || {
  cat "$E2E_WORK/apt.log" >&2
  exit 1
}
installed=0
state=$(dpkg-query -W -f='${db:Status-Status}' "$name" 2>/dev/null || echo not-installed)
[ "$state" = not-installed ] || {
  echo "install test: after purge dpkg says $name is $state" >&2
  exit 1
}
left=()
for p in "${paths[@]}"; do
  [ -e "$p" ] || [ -L "$p" ] || continue
  [[ " ${existed[*]} " == *" $p "* ]] || left+=("$p")
done
if [ ${#left[@]} -ne 0 ]; then
  echo "install test: left behind after purge:" >&2
  printf '  %s\n' "${left[@]}" >&2
  exit 1
fi
echo "ok - purged: none of the package's ${#paths[@]} paths is left"
