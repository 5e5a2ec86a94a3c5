#!/usr/bin/env bash
# Builds the editor and k2tool for 64-bit Windows, statically linked to Qt and to the C and C++
# runtimes, and leaves, named with the programs' version:
#   build/windows/Korvath2Editor/                    k2editor.exe, k2tool.exe, LICENSE.txt, NOTICE.txt
#                                                    (what they contain), licenses/, source/ (this build's)
#   build/windows/Korvath2Editor-VERSION-win64.zip   the same folder, zipped, for players to unpack anywhere
#   build/windows/Korvath2Editor-VERSION-win64-setup.exe       the installer of the same folder (NSIS)
#   build/windows/Korvath2Editor-VERSION-win64-qt-source.tar   Qt's complete source, published beside them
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

# The portable folder, its zip, Qt's source beside it and the installer, all named with the
# version the programs were built with.
version=$(sed -n 's/^#define K2_VERSION "\(.*\)"$/\1/p' "$bin/generated/k2_version.h")
[ -n "$version" ] || fail "no version in $bin/generated/k2_version.h"
name=Korvath2Editor-$version-win64
out=build/windows/Korvath2Editor
zip=build/windows/$name.zip
qt_archive=build/windows/$name-qt-source.tar
setup=build/windows/$name-setup.exe
rm -rf "$out" build/windows/Korvath2Editor*.zip build/windows/Korvath2Editor-*-qt-source.tar build/windows/Korvath2Editor-*-setup.exe
mkdir -p "$out/licenses" "$out/source"
cp "${programs[@]}" "$out/"
x86_64-w64-mingw32-strip "$out"/*.exe
sed 's/$/\r/' LICENSE >"$out/LICENSE.txt"

# The licences of what the programs contain: Qt and the libraries it bundles (from its source),
# and, from the Debian packages they were built with, Qt's Russian translation built into the
# editor, CLI11 compiled into k2tool, and the mingw-w64 runtime with winpthreads and GCC's
# runtime libraries linked into both.
cp -r "$qt/licenses/." "$out/licenses/"
for notice in qt6-translations-l10n:qt6-translations-copyright libcli11-dev:CLI11-copyright \
  mingw-w64-common:mingw-w64-copyright gcc-mingw-w64-base:gcc-runtime-copyright; do
  package=${notice%%:*}
  [ -f "/usr/share/doc/$package/copyright" ] || fail "the notice of $package is missing (/usr/share/doc/$package/copyright)"
  cp "/usr/share/doc/$package/copyright" "$out/licenses/${notice#*:}"
done

# The complete source of this build, and how to rebuild and relink it.
revision=$(git rev-parse --short HEAD 2>/dev/null || true)
if [ -n "$revision" ]; then
  [ -z "$(git status --porcelain --untracked-files=no)" ] ||
    say "warning: the checkout has uncommitted changes, which the source archive (commit $revision) does not hold"
  git archive --format=tar.gz --prefix="Korvath2Editor-$version/" -o "$out/source/Korvath2Editor-$version-source.tar.gz" HEAD
else
  tar --exclude=./build -czf "$out/source/Korvath2Editor-$version-source.tar.gz" --transform "s|^\.|Korvath2Editor-$version|" .
fi
qt_source=$(cat "$qt/debian-source-version")
qt_package_dir=$(dirname "$qt")/source
ls "$qt_package_dir"/qt6-base_*.dsc >/dev/null 2>&1 || fail "Qt's source package is missing from $qt_package_dir"
tar -cf "$qt_archive" -C "$qt_package_dir" .

sed 's/$/\r/' >"$out/NOTICE.txt" <<EOF
Korvath 2 Editor $version${revision:+ (git $revision)}, for 64-bit Windows

Korvath 2 Editor (k2editor.exe, k2tool.exe) is free software: you can redistribute it and/or
modify it under the terms of the GNU General Public License as published by the Free Software
Foundation, either version 3 of the License, or (at your option) any later version
(LICENSE.txt). It comes with ABSOLUTELY NO WARRANTY.

Редактор распространяется на условиях GNU GPL версии 3 или более поздней (LICENSE.txt), без
каких-либо гарантий. Ниже перечислено, что ещё содержат программы, и где лежат их лицензии.

What the programs contain besides their own code:

- The Qt toolkit (module qtbase, version ${qt_source%%+*}), linked in statically, built from
  Debian's source package qt6-base ${qt_source} with Debian's patches, together with the
  libraries Qt bundles (zlib, libpng, libjpeg, FreeType, HarfBuzz, PCRE2 and others). Qt is
  used under the GNU Lesser General Public License version 3 (licenses/LGPL-3.0-only.txt,
  with licenses/GPL-3.0-only.txt, which it extends). The copyright holders and licences of
  Qt's files and of the bundled libraries are in licenses/debian-copyright and licenses/3rdparty/.
  Qt's complete corresponding source is the file $(basename "$qt_archive"), published beside
  this zip: Debian's source package qt6-base ${qt_source} (unpack it with dpkg-source -x).
- Qt's Russian translation (qtbase_ru.qm, from Debian's qt6-translations-l10n), built into
  k2editor.exe: GPL-3 with the Qt exception (licenses/qt6-translations-copyright).
- CLI11 (BSD-3-Clause), compiled into k2tool.exe (licenses/CLI11-copyright).
- The mingw-w64 runtime and its winpthreads library (licenses/mingw-w64-copyright), and GCC's
  runtime libraries libstdc++ and libgcc under the GCC Runtime Library Exception
  (licenses/gcc-runtime-copyright), linked into both programs.

The complete source of this build is source/Korvath2Editor-$version-source.tar.gz (git commit
${revision:-of this folder}). To rebuild both programs, or to relink them with a Qt of your own
(as the LGPL allows), unpack it on Debian 12 and run

    scripts/build-windows.sh

which installs the packages it needs, builds the static Qt from Debian's source package (or
takes an installed one: set K2_QT_WINDOWS to its folder and run cmake --preset windows and
cmake --build --preset windows), and leaves the programs in build/windows/Korvath2Editor/.
A modified Qt is used by building it in place of that one; k2editor.exe and k2tool.exe are
then linked against it by the same two cmake commands.
EOF
cp "$out/NOTICE.txt" "$out/source/README.txt"
(cd build/windows && cmake -E tar cf "$(basename "$zip")" --format=zip Korvath2Editor)

# The installer: the same folder, for the current user (packaging/windows/installer.nsi).
command -v makensis >/dev/null || fail "makensis is missing (Debian package nsis: scripts/install-deps.sh windows)"
files=build/windows/installer-files.nsh
{
  echo '!ifdef K2_INSTALL'
  (cd "$out" && find . -type d | sort) | sed 's|^\./\?||; s|/|\\|g' | while read -r d; do
    echo "  CreateDirectory \"\$INSTDIR${d:+\\$d}\""
  done
  (cd "$out" && find . -type f | sort) | sed 's|^\./||' | while read -r f; do
    w=${f//\//\\}
    echo "  File \"/oname=\$INSTDIR\\$w\" \"$(pwd)/$out/$f\""
  done
  echo '!endif'
  echo '!ifdef K2_LIST'
  (cd "$out" && find . -type f | sort) | sed 's|^\./||' | while read -r f; do echo "  FileWriteUTF16LE \$0 \"${f//\//\\}\$\\r\$\\n\""; done
  (cd "$out" && find . -mindepth 1 -type d | sort -r) | sed 's|^\./||' | while read -r d; do echo "  FileWriteUTF16LE \$0 \"${d//\//\\}\\\$\\r\$\\n\""; done
  echo '!endif'
  echo '!ifdef K2_UNINSTALL'
  (cd "$out" && find . -type f | sort) | sed 's|^\./||' | while read -r f; do echo "  Delete \"\$INSTDIR\\${f//\//\\}\""; done
  (cd "$out" && find . -mindepth 1 -type d | sort -r) | sed 's|^\./||' | while read -r d; do echo "  RMDir \"\$INSTDIR\\${d//\//\\}\""; done
  echo '!endif'
} >"$files"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSOURCE="$(pwd)/$out" -DFILES="$(pwd)/$files" \
  -DICON="$(pwd)/app/windows/k2.ico" -DOUTFILE="$(pwd)/$setup" packaging/windows/installer.nsi >build/windows/makensis.log 2>&1 ||
  { tail -n 30 build/windows/makensis.log >&2; fail "makensis failed (log: build/windows/makensis.log)"; }
say "done: $out ($(du -sh "$out" | cut -f1)), $zip ($(du -sh "$zip" | cut -f1)), $setup ($(du -sh "$setup" | cut -f1)) and $qt_archive ($(du -sh "$qt_archive" | cut -f1))"
