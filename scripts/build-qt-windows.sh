#!/usr/bin/env bash
# Builds a static Qt for 64-bit Windows (x86_64-w64-mingw32) from Debian's qt6-base source
# package, the same Qt version as the Linux build, into a cache folder outside the checkout:
#   ${K2_QT_CACHE:-${XDG_CACHE_HOME:-~/.cache}/k2/qt-windows}/<version>-<key>/qt
# The key covers the source version, the configure flags, the cross compiler and the mingw-w64
# runtime, and the toolchain file: a change to any of them builds a new Qt, and a folder whose
# build never finished is never used. With the cache in place a run takes a second or two.
# The last line printed is the Qt install folder (scripts/build-windows.sh reads it).
#
# The source comes through apt from the Debian mirror this machine already uses, with a private
# apt configuration (its own sources list with deb-src entries, its own state and cache folders)
# so that the system's apt set-up is not touched; dpkg-source unpacks it with Debian's patches.
# Qt's build tree is removed once Qt is installed into the cache; the source package stays in
# <version>-<key>/source (about 46 MB), for the Windows build to ship. Peak disk use is about 4 GB.
#
# Environment: JOBS (parallel build steps, default: the number of cores), K2_QT_CACHE.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
need_free_mb=5000

say() { echo "build-qt-windows: $*" >&2; }
fail() { say "$*"; exit 1; }

# What must be there before anything starts.
cxx=x86_64-w64-mingw32-g++-posix
cc=x86_64-w64-mingw32-gcc-posix
for tool in "$cxx" "$cc" cmake ninja dpkg-source apt-get; do
  command -v "$tool" >/dev/null ||
    fail "$tool is missing: install the packages with scripts/install-deps.sh windows"
done
host_qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
[ -n "$host_qt_version" ] && [ -x /usr/lib/qt6/libexec/moc ] ||
  fail "the host's Qt tools are missing (Debian package qt6-base-dev): the Windows Qt uses its moc, rcc and uic"
source_version=${K2_QT_SOURCE_VERSION:-$host_qt_version}
[ "$source_version" = "$host_qt_version" ] ||
  fail "the Qt source version $source_version differs from the host's Qt tools ($host_qt_version): they must be the same"

# The configure flags. Changing any of them changes the cache key.
qt_flags=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DFEATURE_static_runtime=ON
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_QPA_DEFAULT_PLATFORM=windows
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  # Qt's own copies of its libraries, linked in.
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_jpeg=ON
  -DFEATURE_png=ON
  # What the editor does not use.
  -DFEATURE_dbus=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_vulkan=OFF
  # The window's tests use QtTest.
  -DFEATURE_testlib=ON
  # The Debian source has no wintab header; androiddeployqt is disabled by a Debian patch;
  # Direct2D 1.1 is not needed, but turning all of Direct2D off breaks the DirectWrite font
  # database. OpenGL stays at its default (dynamic): without it the windows platform plugin
  # of this version does not compile.
  -DFEATURE_tabletevent=OFF
  -DFEATURE_androiddeployqt=OFF
  -DFEATURE_direct2d1_1=OFF
)

compiler_id="$("$cxx" --version | head -n1) $("$cxx" -dumpfullversion)"
runtime_id=$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev 2>/dev/null || echo unknown)
key=$(
  {
    echo "source $source_version"
    printf '%s\n' "${qt_flags[@]}"
    echo "compiler $compiler_id"
    echo "runtime $runtime_id"
    cat "$repo/cmake/mingw-w64-x86_64.cmake"
  } | sha256sum | cut -c1-16
)
cache_root=${K2_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/k2/qt-windows}
entry=$cache_root/$source_version-$key
prefix=$entry/qt
mkdir -p "$cache_root"

# One build per key at a time: a second run waits for the first.
exec 9>"$cache_root/$source_version-$key.lock"
flock 9

# Fetches the source package with a private apt configuration into $entry/source, where it stays:
# it is Qt's complete corresponding source, which the Windows build ships beside its zip.
fetch_source() {
  say "fetching the Debian source package qt6-base $source_version"
  local apt_dir=$entry/apt f
  rm -rf "$apt_dir" "$entry/source" "$entry/source.part"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" "$entry/source.part"
  # The machine's own Debian entries, as deb-src entries: deb822 stanzas and one-line entries.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v RS= -v ORS='\n\n' '/debian-archive-keyring|URIs:[^\n]*\/debian/ {
      sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$apt_dir/sources.list.d/deb-src.sources"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\(.*\/debian.*\)$/deb-src \1/p' "$f" >>"$apt_dir/sources.list.d/deb-src.list"
  done
  [ -s "$apt_dir/sources.list.d/deb-src.sources" ] || [ -s "$apt_dir/sources.list.d/deb-src.list" ] ||
    fail "no Debian mirror is configured in /etc/apt: the Qt source package cannot be fetched"
  cat >"$apt_dir/apt.conf" <<EOF
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$apt_dir/sources.list.d";
Dir::State "$apt_dir";
Dir::State::Lists "$apt_dir/lists";
Dir::State::status "/var/lib/dpkg/status";
Dir::Cache "$apt_dir/cache";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
APT::Sandbox::User "root";
EOF
  APT_CONFIG=$apt_dir/apt.conf apt-get -q update >"$entry/apt.log" 2>&1 ||
    { tail -n 20 "$entry/apt.log" >&2; fail "apt could not read the Debian source lists (see above)"; }
  (cd "$entry/source.part" && APT_CONFIG=$apt_dir/apt.conf apt-get -q source --download-only "qt6-base=$source_version") \
    >>"$entry/apt.log" 2>&1 ||
    { tail -n 20 "$entry/apt.log" >&2; fail "the Debian source package qt6-base $source_version could not be fetched (see above)"; }
  rm -rf "$apt_dir"
  mv "$entry/source.part" "$entry/source"
}

if [ -f "$entry/complete" ] && [ -f "$prefix/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
  say "Qt $source_version for Windows is in the cache"
  # A cache from before the source was kept gets it now, without building Qt again.
  ls "$entry"/source/qt6-base_*.dsc >/dev/null 2>&1 || fetch_source
  echo "$prefix"
  exit 0
fi

# An unfinished folder of this key is from a build that stopped: start over.
rm -rf "$entry"
mkdir -p "$entry"
avail_mb=$(df -Pm "$entry" | awk 'NR == 2 { print $4 }')
[ "$avail_mb" -ge "$need_free_mb" ] ||
  fail "not enough free disk space in $cache_root: ${avail_mb} MB free, building Qt needs ${need_free_mb} MB"

start=$(date +%s)
elapsed() { echo "$(($(date +%s) - start)) s"; }

fetch_source
dsc=$(ls "$entry"/source/qt6-base_*.dsc)
say "unpacking $(basename "$dsc") with Debian's patches ($(elapsed))"
src=$entry/src
dpkg-source -q --no-copy -x "$dsc" "$src" >>"$entry/apt.log" 2>&1 ||
  { tail -n 20 "$entry/apt.log" >&2; fail "dpkg-source could not unpack $dsc (see above)"; }

# The toolchain file Qt is built with is kept beside the install, so that the qt.toolchain.cmake
# it writes keeps working when the checkout that built it is gone.
cp "$repo/cmake/mingw-w64-x86_64.cmake" "$entry/mingw-w64-x86_64.cmake"

say "configuring Qt ($(elapsed))"
build=$entry/build
cmake -S "$src" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$entry/mingw-w64-x86_64.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${qt_flags[@]}" >"$entry/configure.log" 2>&1 ||
  { tail -n 40 "$entry/configure.log" >&2; fail "Qt's configure failed (log: $entry/configure.log)"; }

say "building Qt with $jobs jobs ($(elapsed)); every 100th step is shown, the log is $entry/build.log"
set +e
cmake --build "$build" -j "$jobs" 2>&1 | tee "$entry/build.log" |
  awk '/^\[[0-9]+\/[0-9]+\]/ { gsub(/[][]/, "", $1); split($1, n, "/"); if (n[1] % 100 == 0 || n[1] == n[2]) { print "build-qt-windows:   step " n[1] " of " n[2] > "/dev/stderr" } }'
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] ||
  { grep -m 20 -B 2 -A 8 'error' "$entry/build.log" >&2 || tail -n 40 "$entry/build.log" >&2
    fail "Qt's build failed (log: $entry/build.log)"; }

say "installing Qt into $prefix ($(elapsed))"
cmake --install "$build" >"$entry/install.log" 2>&1 ||
  { tail -n 20 "$entry/install.log" >&2; fail "Qt's install failed (log: $entry/install.log)"; }

# The licences of Qt and of the libraries it bundles, for the licence note beside the programs.
licences=$prefix/licenses
mkdir -p "$licences/3rdparty"
cp "$src"/LICENSES/* "$licences/"
cp "$src/debian/copyright" "$licences/debian-copyright"
(cd "$src/src/3rdparty" && find . \( -iname 'LICENSE*' -o -iname 'COPYING*' -o -iname 'qt_attribution.json' \) -type f |
  while read -r f; do mkdir -p "$licences/3rdparty/$(dirname "$f")"; cp "$f" "$licences/3rdparty/$f"; done)
echo "$source_version" >"$prefix/debian-source-version"

peak_mb=$(du -sm "$entry" | cut -f1)
rm -rf "$build" "$src"
printf 'source %s\nkey %s\nbuilt %s\npeak %s MB\nseconds %s\n' "$source_version" "$key" "$(date -u +%FT%TZ)" \
  "$peak_mb" "$(($(date +%s) - start))" >"$entry/complete"
say "Qt $source_version for Windows is built in $(elapsed) (peak disk use ${peak_mb} MB, installed $(du -sm "$prefix" | cut -f1) MB)"
echo "$prefix"
