#!/usr/bin/env bash
# Checks what reaches users, each step timed:
#   - the Debian package (scripts/build-deb.sh), with lintian: no errors;
#   - cmake --install of the default build into a scratch root (DESTDIR): every file in place, the
#     installed programs report their version and k2tool finds its picture module;
#   - the desktop entry (desktop-file-validate), the AppStream metadata (appstreamcli validate
#     --no-net: no errors, no warnings) and the file types (update-mime-database);
#   - the manual pages and the bash completion against k2tool's parser (k2tool_manual_test);
#   - the Windows installer under Wine with Xvfb, in a prefix of its own with winemenubuilder off:
#     a silent install, every file in place, k2editor.exe started from the installed folder, an
#     install over it that removes the previous install's files, a silent uninstall waited for,
#     and nothing of it left behind; the file types, ticked, given back as they were.
# Run after scripts/build-windows.sh and the default preset's build (scripts/test.sh does).
# Environment: JOBS; K2_SKIP_WINE=1 skips the installer's run when Wine cannot run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

say() { echo "test-packages: $*" >&2; }
fail() { say "FAILED: $*"; exit 1; }

scripts/install-deps.sh packages
timings=()
step_start=0
step() { step_start=$SECONDS; say "$*"; }
done_step() { timings+=("$(printf '%4d s  %s' $((SECONDS - step_start)) "$1")"); }

version=$(sed -n 's/^#define K2_VERSION "\(.*\)"$/\1/p' build/default/generated/k2_version.h 2>/dev/null || true)
[ -n "$version" ] || fail "build/default is not built (cmake --preset default && cmake --build --preset default)"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/k2-packages.XXXXXX")
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT

# The Debian package.
step "building the Debian package"
JOBS=$jobs scripts/build-deb.sh
deb=build/deb/k2editor_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "$deb is missing"
done_step "Debian package built"
step "lintian $deb"
lintian --fail-on error --display-level '>=warning' "$deb" || fail "lintian reports errors in $deb"
dpkg-deb -x "$deb" "$scratch/deb"
"$scratch/deb/usr/bin/k2tool" --version | grep -qx "k2tool $version.*" || fail "the package's k2tool does not say $version"
done_step "lintian and the package's contents"

# The install into a scratch root, and what it put there.
step "cmake --install into a scratch root"
root=$scratch/root
DESTDIR=$root cmake --install build/default --prefix /usr >"$scratch/install.log" || fail "cmake --install failed"
app_id=org.korvath2editor.Korvath2Editor
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' build/default/CMakeCache.txt)
for f in bin/k2editor bin/k2tool "$libdir/k2tool/k2tool-pictures.so" "share/applications/$app_id.desktop" \
  "share/metainfo/$app_id.metainfo.xml" "share/mime/packages/$app_id.xml" share/bash-completion/completions/k2tool \
  share/man/man1/k2tool.1 share/man/man1/k2editor.1 share/man/ru/man1/k2tool.1 share/man/ru/man1/k2editor.1 \
  share/icons/hicolor/{16x16,32x32,48x48,256x256}/apps/$app_id.png share/doc/k2editor/LICENSE; do
  [ -f "$root/usr/$f" ] || fail "cmake --install did not install /usr/$f"
done
"$root/usr/bin/k2tool" --version | grep -qx "k2tool $version.*" || fail "the installed k2tool does not say $version"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/k2editor" --version | grep -qx "k2editor $version.*" ||
  fail "the installed k2editor does not say $version without a display"
# The picture module is found in the library folder, not beside the build's k2tool.
"$root/usr/bin/k2tool" demo "$scratch/game" >/dev/null
member=$("$root/usr/bin/k2tool" slf list "$scratch/game/Data/Faces.slf" | head -n 1)
(cd "$scratch" && "$root/usr/bin/k2tool" sti export "$member" frame.png --from game/Data/Faces.slf) ||
  fail "the installed k2tool cannot export a picture"
done_step "install into a scratch root"

step "validating the desktop entry, the AppStream metadata and the file types"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
appstream=$(appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" 2>&1) ||
  { echo "$appstream" >&2; fail "appstreamcli validate"; }
! echo "$appstream" | grep -q '^[EW]:' || { echo "$appstream" >&2; fail "appstreamcli validate warns"; }
mkdir -p "$scratch/mime/packages"
cp "$root/usr/share/mime/packages/$app_id.xml" /usr/share/mime/packages/freedesktop.org.xml "$scratch/mime/packages/"
update-mime-database "$scratch/mime" >/dev/null 2>&1 || fail "update-mime-database refuses the file types"
grep -qx '50:application/x-korvath2-slf:\*\.slf' "$scratch/mime/globs2" || fail "*.slf is not the archive type"
grep -qx '50:application/vnd.sun.xml.impress.template:\*\.sti' "$scratch/mime/globs2" ||
  fail "*.sti no longer names the Impress template as well"
done_step "desktop entry, AppStream, file types"

step "the manual pages and the completion against k2tool's parser"
build/default/tests/cli/k2tool_manual_test --gtest_brief=1 || fail "the manual pages or the completion miss a command"
done_step "manual pages and completion"

# The Windows installer under Wine.
step "the Windows installer under Wine"
setup=build/windows/Korvath2Editor-$version-win64-setup.exe
folder=build/windows/Korvath2Editor
[ -f "$setup" ] || fail "$setup is missing (scripts/build-windows.sh)"
source scripts/wine-env.sh
display_file=$scratch/display
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$display_file" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$display_file")
# Whatever Wine would write for the host's desktop (menus, file types) lands in a home of its own,
# where it is looked for afterwards, never in the user's.
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/.local/share XDG_CONFIG_HOME=$scratch/home/.config
mkdir -p "$HOME"
k2_wine_start
trap 'k2_wine_stop; kill $xvfb 2>/dev/null || true; cleanup' EXIT
if [ "$k2_wine_ready" = 1 ]; then
  wine_path() { "$K2_WINE" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
  win_env() { "$K2_WINE" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
  registered() { "$K2_WINE" reg query "$1" >/dev/null 2>&1; }
  uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvath2Editor'
  # The uninstaller copies itself aside and returns at once: wait for the copy to finish.
  uninstall() {
    "$K2_WINE" "$installed/uninstall.exe" /S || fail "the silent uninstall failed"
    for _ in $(seq 120); do
      [ ! -e "$installed" ] && ! registered "$uninstall_key" && ! pgrep -f 'Un_[A-Z]\.exe' >/dev/null && return
      sleep 0.5
    done
  }
  say "  silent install of $setup"
  "$K2_WINE" "$(realpath "$setup")" /S || fail "the silent install failed"
  installed=$(wine_path "$(win_env LOCALAPPDATA)\\Programs\\Korvath2Editor")
  shortcut=$(wine_path "$(win_env APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Korvath 2 Editor.lnk")
  (cd "$folder" && find . -type f) | while read -r f; do
    cmp -s "$folder/$f" "$installed/$f" || fail "the install lacks ${f#./} (in $installed)"
  done
  [ -f "$installed/uninstall.exe" ] || fail "no uninstall.exe in $installed"
  [ -f "$shortcut" ] || fail "no Start-menu entry ($shortcut)"
  registered "$uninstall_key" || fail "the uninstaller is not registered ($uninstall_key)"
  ! registered 'HKCU\Software\Classes\.slf' || fail "a silent install registered .slf"
  ! registered 'HKCU\Software\Classes\.sti' || fail "a silent install registered .sti"
  [ -z "$(find "$HOME" -name '*.desktop' 2>/dev/null)" ] || fail "Wine wrote menu entries for the host"
  say "  installed in $installed: $(find "$installed" -type f | wc -l) files, the Start-menu entry, the uninstaller's key"

  # k2editor.exe from the installed folder: its version, then its window on a demo game.
  say "  starting the installed k2editor.exe"
  "$K2_WINE" "$installed/k2editor.exe" --version | tr -d '\r' | grep -qx "k2editor $version.*" ||
    fail "the installed k2editor.exe does not say $version"
  "$K2_WINE" "$installed/k2tool.exe" demo 'C:\k2demo' >/dev/null || fail "the installed k2tool.exe cannot write a demo game"
  "$K2_WINE" "$installed/k2editor.exe" --game-dir 'C:\k2demo' >"$scratch/editor.log" 2>&1 &
  editor=$!
  shown=0
  for _ in $(seq 60); do
    kill -0 "$editor" 2>/dev/null || break
    xdotool search --name 'Korvath 2 Editor' >/dev/null 2>&1 && { shown=1; break; }
    sleep 0.5
  done
  kill -0 "$editor" 2>/dev/null || { cat "$scratch/editor.log" >&2; fail "the installed k2editor.exe ended by itself"; }
  kill "$editor"
  wait "$editor" 2>/dev/null || true
  [ "$shown" = 1 ] || fail "the installed k2editor.exe showed no window"
  say "  its window is shown"

  # An upgrade first removes what the previous install listed in uninstall.lst: here an older
  # version's file and folder, planted and listed. A file the user put there, and a line leading
  # out of the folder, are left alone.
  say "  install over a previous one"
  mkdir -p "$installed/old-folder" "$installed/../outside"
  touch "$installed/old-only.txt" "$installed/old-folder/old.txt" "$installed/mine.txt" "$installed/../outside/keep.txt"
  printf '%s\r\n' 'old-only.txt' 'old-folder\old.txt' 'old-folder\' '..\outside\keep.txt' | iconv -f UTF-8 -t UTF-16LE \
    >>"$installed/uninstall.lst"
  "$K2_WINE" "$(realpath "$setup")" /S || fail "the silent install over a previous one failed"
  [ ! -e "$installed/old-only.txt" ] && [ ! -e "$installed/old-folder" ] || fail "the upgrade kept the previous install's files"
  [ -f "$installed/mine.txt" ] || fail "the upgrade removed a file the previous install did not list"
  [ -f "$installed/../outside/keep.txt" ] || fail "the upgrade followed a list line out of the install folder"
  (cd "$folder" && find . -type f) | while read -r f; do
    cmp -s "$folder/$f" "$installed/$f" || fail "the upgrade lacks ${f#./}"
  done
  rm -r "$installed/mine.txt" "$installed/../outside"
  say "  silent uninstall"

  uninstall
  [ ! -e "$installed" ] || { find "$installed" >&2; fail "the uninstall left files behind"; }
  [ ! -e "$shortcut" ] || fail "the uninstall left the Start-menu entry"
  ! registered "$uninstall_key" || fail "the uninstall left its registry entry"
  ! registered 'HKCU\Software\Korvath2Editor' || fail "the uninstall left HKCU\\Software\\Korvath2Editor"
  [ -z "$(find "$HOME" -name '*.desktop' 2>/dev/null)" ] || fail "Wine wrote menu entries for the host"
  say "  uninstalled: no file, entry or key left"

  # The file types, when asked for, open in the installed editor; the uninstall gives .slf back to
  # the program that had it and leaves that program's "open with" entry, and .sti, which nobody
  # had, goes altogether. The second install finds the types its own and must not remember itself.
  say "  silent install with the file types, twice, over another program's .slf"
  "$K2_WINE" reg add 'HKCU\Software\Classes\.slf' /ve /d Other.slf /f >/dev/null 2>&1 &&
    "$K2_WINE" reg add 'HKCU\Software\Classes\.slf\OpenWithProgids' /v Other.slf /t REG_NONE /f >/dev/null 2>&1 ||
    fail "reg add cannot write the other program's .slf"
  for _ in 1 2; do
    "$K2_WINE" "$(realpath "$setup")" /S /FILETYPES || fail "the silent install with /FILETYPES failed"
  done
  reg_default() { "$K2_WINE" reg query "$1" /ve 2>/dev/null | tr -d '\r'; }
  with_progids() { "$K2_WINE" reg query "$1\OpenWithProgids" 2>/dev/null | tr -d '\r'; }
  for ext in slf sti; do
    reg_default "HKCU\Software\Classes\.$ext" | grep -q "Korvath2Editor\.$ext" || fail ".$ext is not the editor's after /FILETYPES"
    with_progids "HKCU\Software\Classes\.$ext" | grep -q "Korvath2Editor\.$ext" || fail ".$ext does not offer the editor to open with"
    "$K2_WINE" reg query "HKCU\Software\Classes\Korvath2Editor.$ext\shell\open\command" /ve 2>/dev/null | tr -d '\r' |
      grep -qi 'Programs\\Korvath2Editor\\k2editor\.exe" "%1"' || fail ".$ext does not open in the installed k2editor.exe"
  done
  with_progids 'HKCU\Software\Classes\.slf' | grep -q 'Other\.slf' || fail "the install dropped the other program from .slf's open with"
  uninstall
  [ ! -e "$installed" ] || fail "the second uninstall left files behind"
  reg_default 'HKCU\Software\Classes\.slf' | grep -q 'REG_SZ *Other\.slf$' || fail "the uninstall did not give .slf back to Other.slf"
  progids=$(with_progids 'HKCU\Software\Classes\.slf')
  echo "$progids" | grep -q 'Other\.slf' || fail "the uninstall removed the other program's entry from .slf's open with"
  ! echo "$progids" | grep -q 'Korvath2Editor' || fail "the uninstall left the editor in .slf's open with"
  for key in 'HKCU\Software\Classes\.sti' 'HKCU\Software\Classes\Korvath2Editor.slf' \
    'HKCU\Software\Classes\Korvath2Editor.sti' 'HKCU\Software\Korvath2Editor' "$uninstall_key"; do
    ! registered "$key" || fail "the uninstall left $key"
  done
  say "  the file types were the editor's, and went back as they were"
  done_step "Windows installer under Wine"
else
  done_step "Windows installer skipped (no Wine)"
fi

say "all package checks passed; times:"
printf '  %s\n' "${timings[@]}" >&2
