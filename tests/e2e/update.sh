#!/usr/bin/env bash
# End to end: the update offer. A local HTTP server serves a manifest offering 1.5.0; the
# program is started with TROVIK_UPDATE_MANIFEST pointing at it, and
# ui/e2e/update.e2e.mjs checks the dialog and its "Download".
# Usage: tests/e2e/update.sh [bin folder] [artifacts folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
E2E_BIN=${1:-$root/build/bin}
artifacts=${2:-$root/build/artifacts}
mkdir -p "$artifacts"
# shellcheck source=launch.sh
source "$root/tests/e2e/launch.sh"

package=https://updates.example/trovik-controller-1.5.0.flatpak
mkdir -p "$E2E_WORK/www"
printf '{"version":"1.5.0","notes":"Faster heat-up.","linux":{"url":"%s"}}\n' "$package" \
  >"$E2E_WORK/www/latest.json"
web_port=$(e2e_free_port)
node -e '
  const http = require("http"), fs = require("fs"), path = require("path");
  const [dir, port] = process.argv.slice(1);
  http.createServer((req, res) => {
    const file = path.join(dir, path.basename(new URL(req.url, "http://x").pathname));
    fs.readFile(file, (err, body) => {
      res.writeHead(err ? 404 : 200, { "content-type": "application/json" });
      res.end(err ? "{}" : body);
    });
  }).listen(Number(port), "127.0.0.1");
' "$E2E_WORK/www" "$web_port" &
E2E_PIDS+=($!)

e2e_start_display
e2e_start_rig_sim
export TROVIK_UPDATE_MANIFEST="http://127.0.0.1:$web_port/latest.json"
e2e_start_program

status=0
(cd "$root/ui" && node e2e/update.e2e.mjs "$E2E_DEBUG_PORT" "$artifacts" "$E2E_WORK/app.log" \
  "$package") || status=$?
e2e_finish "$status"
