#!/usr/bin/env bash
# Builds the editor and k2tool for 64-bit Windows, statically linked to Qt and to the C and C++
# runtimes, and leaves the folder a player unpacks anywhere:
#   build/windows/Korvath2Editor/      k2editor.exe, k2tool.exe, the licence note of the bundled Qt
#   build/windows/Korvath2Editor.zip   the same folder, zipped
# It installs the Debian packages it needs, builds the static Qt for Windows into the cache when
# the cache lacks it (scripts/build-qt-windows.sh; about half an hour on two cores, once), and
# refuses to finish when a program would need a DLL that Windows does not have.
# Environment: JOBS (parallel build steps, default: the number of cores), K2_QT_CACHE.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

say() { echo "build-windows: $*" >&2; }
fail() { say "$*"; exit 1; }

scripts/install-deps.sh windows
qt=$(JOBS=$jobs scripts/build-qt-windows.sh | tail -n 1)
[ -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ] || fail "the Windows Qt is missing from $qt"
export K2_QT_WINDOWS=$qt

say "building k2editor.exe and k2tool.exe with the Qt in $qt"
cmake --preset windows
cmake --build --preset windows -j "$jobs"

bin=build/windows/cmake
programs=("$bin/app/k2editor.exe" "$bin/cli/k2tool.exe")

# Every DLL a program imports must be one that Windows itself has: nothing of mingw-w64 or Qt.
# (api-ms-win-* are Windows' own API sets, resolved by its loader since Windows 8.)
windows_dlls=(advapi32 authz bcrypt comctl32 comdlg32 crypt32 d2d1 d3d9 d3d11 d3d12 dwmapi dwrite dxgi gdi32
  imm32 kernel32 msvcrt mpr netapi32 ntdll ole32 oleaut32 opengl32 setupapi shcore shell32 shlwapi user32
  userenv uxtheme version winmm ws2_32 wtsapi32)
for exe in "${programs[@]}"; do
  while read -r dll; do
    lower=$(echo "${dll%.[dD][lL][lL]}" | tr '[:upper:]' '[:lower:]')
    [[ " ${windows_dlls[*]} " == *" $lower "* || "$lower" == api-ms-win-core-* ]] ||
      fail "$(basename "$exe") imports $dll, which Windows does not have: it must be linked in statically"
  done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
done

# The portable folder and its zip.
out=build/windows/Korvath2Editor
rm -rf "$out" build/windows/Korvath2Editor.zip
mkdir -p "$out/licenses"
cp "${programs[@]}" "$out/"
x86_64-w64-mingw32-strip "$out"/*.exe
cp -r "$qt/licenses/." "$out/licenses/"
qt_source=$(cat "$qt/debian-source-version")
cat >"$out/QT-LICENSE.txt" <<EOF
k2editor.exe and k2tool.exe contain the Qt toolkit (module qtbase, version ${qt_source%%+*}),
linked in statically, built from Debian's source package qt6-base ${qt_source} with Debian's
patches, together with the libraries Qt bundles (zlib, libpng, libjpeg, FreeType, HarfBuzz,
PCRE2 and others).

Qt is used under the GNU Lesser General Public License version 3 (licenses/LGPL-3.0-only.txt,
with licenses/GPL-3.0-only.txt, which it extends). Qt's complete corresponding source is the
Debian source package qt6-base ${qt_source}, available from any Debian mirror. The copyright holders and licences of Qt's files and of
the bundled libraries are listed in licenses/debian-copyright and in licenses/3rdparty/.
EOF
(cd build/windows && cmake -E tar cf Korvath2Editor.zip --format=zip Korvath2Editor)
say "done: $out ($(du -sh "$out" | cut -f1)) and build/windows/Korvath2Editor.zip ($(du -sh build/windows/Korvath2Editor.zip | cut -f1))"
