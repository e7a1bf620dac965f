#!/usr/bin/env bash
# End to end: the rig registry and its sync against the local backend, driven by
# ui/e2e/rigs.e2e.mjs in the real program with its rig on rig-sim. Screenshots go to
# build/artifacts/.
# Usage: tests/e2e/rigs.sh [bin folder] [artifacts folder]
set -euo pipefail
E2E_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
E2E_BIN=${1:-$E2E_ROOT/build/bin}
E2E_ARTIFACTS=${2:-$E2E_ROOT/build/artifacts}
mkdir -p "$E2E_ARTIFACTS"
# shellcheck source=launch.sh
source "$E2E_ROOT/tests/e2e/launch.sh"

e2e_start_backend
export TROVIK_BACKEND_URL=$E2E_BACKEND_URL TROVIK_BACKEND_ANON_KEY=$E2E_ANON_KEY
e2e_run_page_script rigs.e2e.mjs "serial=sw2e2e0042" "$E2E_BACKEND_URL" "$E2E_SERVICE_KEY"
