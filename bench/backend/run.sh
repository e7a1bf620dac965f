#!/usr/bin/env bash
# Load benchmarks of the remote-control path on the local backend (each starts its own backend).
#   bench/backend/run.sh            200 concurrent commands
#   COMMANDS=50 bench/backend/run.sh
#   bench/backend/run.sh flood      a second client's commands, quiet and while one client floods
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup >&2
script=rig_api_load.mts
[ "${1:-}" = flood ] && script=rig_api_flood.mts
cd backend && exec node --import tsx "../bench/backend/$script"
