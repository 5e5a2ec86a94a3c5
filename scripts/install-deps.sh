#!/usr/bin/env bash
# Installs the Debian packages that the build needs and that are missing. Nothing else.
# (Liberation Serif stands in for the window's Times New Roman where that is absent.)
set -euo pipefail
pkgs=(cmake make g++ pkg-config
      qt6-base-dev qt6-base-dev-tools libgl-dev
      libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
      g++-mingw-w64-x86-64-posix
      fonts-liberation)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q || true
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
