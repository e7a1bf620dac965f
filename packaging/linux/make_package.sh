#!/usr/bin/env bash
# Makes the Debian package from a built tree with CPack and checks it: the desktop entry
# (desktop-file-validate), the AppStream metadata (appstreamcli), the whole package (lintian:
# neither errors nor warnings; a warning that cannot be mended gets an override with its reason
# in usr/share/lintian/overrides/), and that the release notes and the README name this
# version. Lists what the package holds, and copies the screenshots the metadata names from the
# end-to-end runs when they are there.
# Usage: packaging/linux/make_package.sh [build folder]   (scripts/package builds first)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$build/package
here=$build/packaging/linux

[ -f "$build/CPackConfig.cmake" ] || {
  echo "package: $build is not a configured build; run scripts/build first" >&2
  exit 1
}

name=$(sed -n 's/^set(CPACK_PACKAGE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
deb=$out/${name}_${version}_${arch}.deb
failed=0
fail() {
  echo "package: $*" >&2
  failed=1
}

mkdir -p "$out"
rm -f "$out"/*.deb
# Quiet unless it fails: CPack prints every step.
if ! cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  exit 1
fi
rm -rf "$out/_CPack_Packages"
[ -f "$deb" ] || {
  echo "package: CPack made no $deb" >&2
  ls "$out" >&2
  exit 1
}

echo "== $deb"
dpkg-deb --field "$deb"
echo "== contents"
dpkg-deb --contents "$deb" | awk '{print $1, $3, $6, $7, $8}' | tee "$out/$name.contents.txt"

echo "== desktop-file-validate"
desktop-file-validate "$here"/*.desktop || fail "the desktop entry does not validate"
echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net --pedantic "$here"/*.metainfo.xml || fail "the AppStream metadata does not validate"
grep -q "<release version=\"$version\"" "$here"/*.metainfo.xml ||
  fail "packaging/linux/releases.txt has no notes for $version"
echo "== lintian"
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" || fail "lintian"

# The README's install command names the package file of this version.
grep -qF "build/package/${name}_${version}_" "$root/README.md" ||
  fail "README.md does not name build/package/${name}_${version}_<arch>.deb"

# The metadata's screenshots, from the end-to-end runs, for publishing beside it.
mkdir -p "$out/screenshots"
for pair in connected.png:controller.png curve-editor.png:curve-editor.png; do
  from=$build/artifacts/${pair%%:*}
  if [ -f "$from" ]; then
    cp "$from" "$out/screenshots/${pair##*:}"
  else
    echo "package: no $from yet (the end-to-end tests take it); screenshots/${pair##*:} not updated"
  fi
done

[ "$failed" -eq 0 ] && echo "package: $deb"
exit "$failed"
