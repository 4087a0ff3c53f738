#!/usr/bin/env bash
# Builds the programs for installing, lints the manual pages, installs into a
# scratch prefix with `cmake --install`, makes the Debian package with
# `cpack -G DEB`, unpacks it into a scratch root (never the machine's own
# /usr), runs each installed program on a sample board against the built
# ones, and runs lintian on the package: any error (E:) fails.
#   bash scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/prerequisites.sh
need build package

cmake --preset tools >/dev/null
cmake --build --preset tools
build=$PWD/build/tools
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vok-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "package: $*" >&2
  exit 1
}

echo "=== manual pages"
sh tests/lint_manual_pages.sh man/*.[15] || fail "a manual page has faults"

version=$(sed -n 's/^project(vok-tools VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
programs=(bin/vok-config bin/vok-idxconv bin/vok-setup)
pages=()
for page in man/*.[15]; do pages+=("share/man/man${page##*.}/${page#man/}"); done
docs=(share/doc/vok-tools/README.md share/doc/vok-tools/examples/VOK.SET
  share/doc/vok-tools/vok-config-check.schema.json)
for doc in docs/*.md; do docs+=("share/doc/vok-tools/$doc"); done

echo "=== cmake --install"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
# The package carries the licence in its copyright file instead of LICENSE.
expected=$(printf '%s\n' "${programs[@]}" "${pages[@]}" "${docs[@]}" share/doc/vok-tools/LICENSE |
  sort)
installed=$(cd "$scratch/prefix" && find . -type f | sed 's|^\./||' | sort)
[ "$installed" = "$expected" ] || fail "cmake --install put other files in place:
$(diff <(echo "$expected") <(echo "$installed") || true)"

echo "=== cpack -G DEB"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || fail "cpack: $(cat "$scratch/cpack.log")"
deb="$build/vok-tools_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb"
expected=$(printf 'usr/%s\n' "${programs[@]}" "${docs[@]}" share/doc/vok-tools/copyright \
  share/doc/vok-tools/changelog.gz "${pages[@]/%/.gz}" | sort)
packed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sed 's|^\./||' | sort)
[ "$packed" = "$expected" ] || fail "the package holds other files:
$(diff <(echo "$expected") <(echo "$packed") || true)"
dpkg-deb -x "$deb" "$scratch/root"

echo "=== installed programs against the built ones"
for form in built installed; do
  mkdir -p "$scratch/$form"
  cp examples/VOK.SET "$scratch/$form/"
done
run() {
  local dir=$1
  shift
  (cd "$dir" && "$@" >>"$dir.out" 2>&1; echo "exit $?" >>"$dir.out")
}
bin=$scratch/root/usr/bin
run "$scratch/built" "$build/setup"
run "$scratch/installed" "$bin/vok-setup"
run "$scratch/built" "$build/idxconv"
run "$scratch/installed" "$bin/vok-idxconv"
run "$scratch/built" "$build/vok-config" check
run "$scratch/installed" "$bin/vok-config" check
cmp "$scratch/built.out" "$scratch/installed.out" || fail "the installed programs print otherwise"
diff -r "$scratch/built" "$scratch/installed" || fail "the installed programs write otherwise"
[ "$("$bin/vok-config" --version)" = "vok-config $version" ] || fail "vok-config --version"
grep -q '^exit 0$' "$scratch/installed.out"

echo "=== lintian"
report=$(lintian --pedantic --display-info "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$report" ] || echo "$report"
if echo "$report" | grep -q '^E:'; then fail "lintian finds errors in $deb"; fi
echo "=== package $deb is good"
