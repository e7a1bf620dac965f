#!/usr/bin/env bash
# Load benchmark of the remote-control path on the local backend (starts its own backend).
#   bench/backend/run.sh            200 concurrent commands
#   COMMANDS=50 bench/backend/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup >&2
cd backend && exec node --import tsx ../bench/backend/rig_api_load.mts
