#!/usr/bin/env bash
# The page's script and styles as the program ships them, gzip-compressed (fonts and
# pictures excluded), against the 300 KB budget. Builds the page first when needed.
# Usage: bench/page/size.sh
set -euo pipefail
cd "$(dirname "$0")/../../ui"
[ -f dist/index.html ] || npm run --silent build >/dev/null
total=0
for f in dist/index.html dist/assets/*.js dist/assets/*.css; do
  [ -f "$f" ] || continue
  size=$(gzip -9 -c "$f" | wc -c)
  printf '%8d  %s\n' "$size" "$f"
  total=$((total + size))
done
printf '%8d  total (gzip -9); budget 307200\n' "$total"
[ "$total" -le 307200 ]
