#!/usr/bin/env bash
# Installs the Debian packages that are missing for the purposes named, and nothing else:
#   editor  building and starting the editor and k2tool
#   test    the tests of the full build and of the core (the editor's packages and GoogleTest); gettext for msgfmt
#   core    the core and k2tool without Qt, with their tests
#   bench   the benchmarks
#   cross   the Windows cross build of the core and k2tool with their tests (GoogleTest's sources)
#   windows   the Windows build of the editor and k2tool with its static Qt (scripts/build-windows.sh):
#             the cross compiler, the host's Qt tools, apt's source tools for Qt's source package,
#             GoogleTest's sources for the Windows tests, NSIS for the installer, git for the source archive
#   wine    running the Windows tests and programs under Wine
#   deb     the Debian package (scripts/build-deb.sh): debhelper
#   packages  the checks of the packages (scripts/test-packages.sh): lintian, the desktop entry's and
#             AppStream's validators, bash-completion, shared-mime-info, Xvfb and xdotool for the editor under Wine
#   sanitize  the sanitizer build with its tests and the fuzz targets (clang and its runtimes)
#   format  the formatter that scripts/check-format.sh pins (clang-format 14)
# With no purpose named, all of them.
# (Liberation Serif stands in for the window's Times New Roman where that is absent; qt6-translations-l10n
# gives the Russian text of Qt's own dialogs, which the editor embeds.)
set -euo pipefail

core_pkgs=(cmake make g++ libcli11-dev)
editor_pkgs=("${core_pkgs[@]}" pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev fonts-liberation
  qt6-translations-l10n)
gtest_pkgs=(libgtest-dev libgmock-dev gettext bash-completion)  # gettext: msgfmt checks the exported PO files; bash-completion runs k2tool's completion in its test
test_pkgs=("${editor_pkgs[@]}" "${gtest_pkgs[@]}")
core_test_pkgs=("${core_pkgs[@]}" "${gtest_pkgs[@]}")
bench_pkgs=("${editor_pkgs[@]}" libbenchmark-dev)  # the bench preset builds k2tool and the window as they ship
cross_pkgs=(cmake make libcli11-dev g++-mingw-w64-x86-64-posix googletest)
windows_pkgs=(cmake ninja-build libcli11-dev g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools nsis git
  qt6-translations-l10n dpkg-dev xz-utils googletest)
wine_pkgs=(wine wine64 fonts-liberation)
deb_pkgs=(debhelper dpkg-dev fakeroot)
packages_pkgs=("${deb_pkgs[@]}" lintian desktop-file-utils appstream bash-completion shared-mime-info xvfb xdotool)
sanitize_pkgs=("${test_pkgs[@]}" clang libclang-rt-14-dev)
format_pkgs=(clang-format-14)

purposes=("$@")
[ ${#purposes[@]} -gt 0 ] || purposes=(editor test core bench cross windows wine deb packages sanitize format)
pkgs=()
for purpose in "${purposes[@]}"; do
  case "$purpose" in
    editor) pkgs+=("${editor_pkgs[@]}") ;;
    test) pkgs+=("${test_pkgs[@]}") ;;
    core) pkgs+=("${core_test_pkgs[@]}") ;;
    bench) pkgs+=("${bench_pkgs[@]}") ;;
    cross) pkgs+=("${cross_pkgs[@]}") ;;
    windows) pkgs+=("${windows_pkgs[@]}") ;;
    wine) pkgs+=("${wine_pkgs[@]}") ;;
    deb) pkgs+=("${deb_pkgs[@]}") ;;
    packages) pkgs+=("${packages_pkgs[@]}") ;;
    sanitize) pkgs+=("${sanitize_pkgs[@]}") ;;
    format) pkgs+=("${format_pkgs[@]}") ;;
    *)
      echo "usage: $0 [editor|test|core|bench|cross|windows|wine|deb|packages|sanitize|format]..." >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${pkgs[@]}"; do
  [[ " ${missing[*]} " == *" $p "* ]] && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q || true
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
