#!/usr/bin/env bash
# Builds the Debian package of the editor and k2tool with debhelper, from the files git tracks in
# this checkout as they are in the working tree (uncommitted changes included; files git does not
# track left out; a warning for each), and leaves build/deb/k2editor_VERSION_ARCH.deb. The package's
# changelog is written from CHANGELOG.md, its version is project()'s, its dependencies come from
# the libraries the programs link (dpkg-shlibdeps). The build happens in a copy under build/deb/,
# so the checkout gains no debian/ build files.
# Environment: JOBS (parallel build steps, default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

say() { echo "build-deb: $*" >&2; }
fail() { say "$*"; exit 1; }

scripts/install-deps.sh editor deb
version=$(sed -n 's/^project(Korvath2Editor VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt's project()"
revision=$(git rev-parse --short HEAD 2>/dev/null || true)
maintainer=$(sed -n 's/^Maintainer: //p' debian/control)

out=build/deb
src=$out/k2editor-$version
rm -rf "$out"
mkdir -p "$src"
# What git tracks, as it is now: a stray file of the checkout (a scratch note, a test's leftovers)
# never reaches the package.
if git rev-parse --git-dir >/dev/null 2>&1; then
  untracked=$(git ls-files --others --exclude-standard | wc -l)
  [ "$untracked" = 0 ] ||
    say "warning: $untracked file(s) that git does not track are left out of the package (git status lists them)"
  [ -z "$(git status --porcelain --untracked-files=no)" ] ||
    say "warning: the checkout has uncommitted changes, which the package holds beyond commit $revision"
  git ls-files -z --cached | while IFS= read -r -d '' f; do
    [ -e "$f" ] && printf '%s\0' "$f"
  done | tar --null -T - -cf - | tar -xf - -C "$src"
else
  tar --exclude=./build -cf - . | tar -xf - -C "$src"
fi
cmake -DCHANGELOG=CHANGELOG.md -DPACKAGE=k2editor -DMAINTAINER="$maintainer" -DOUT="$src/debian/changelog" \
  -P cmake/changelog.cmake
head -n 1 "$src/debian/changelog" | grep -q "^k2editor ($version)" ||
  fail "CHANGELOG.md's newest section is not version $version"

say "building k2editor $version${revision:+ (git $revision)} with $jobs jobs"
(cd "$src" && K2_GIT_REVISION=$revision DEB_BUILD_OPTIONS="parallel=$jobs" \
  dpkg-buildpackage -b -us -uc --no-sign) >"$out/build.log" 2>&1 ||
  { tail -n 40 "$out/build.log" >&2; fail "dpkg-buildpackage failed (log: $out/build.log)"; }
deb=$out/k2editor_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "$deb was not made (log: $out/build.log)"
rm -rf "$src"
say "done: $deb ($(du -h "$deb" | cut -f1))"
