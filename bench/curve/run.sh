#!/usr/bin/env bash
# Curve editor model: time to handle one pointer move (bounds + drag, or locked shift and
# stretch, plus what the redraw reads), p50/p99/max over many moves. The model alone, in
# Node; the redraw in the real window is measured with the page's performance timeline.
# Usage: bench/curve/run.sh [moves]   (after scripts/setup)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$root/ui/node_modules/.bin/esbuild" "$root/bench/curve/pointer_move.ts" --bundle \
  --platform=node --format=esm --log-level=warning --outfile="$out/pointer_move.mjs"
node "$out/pointer_move.mjs" "${1:-20000}"
