#!/usr/bin/env bash
# Sourced by the scripts that run Windows programs under Wine: makes a fresh 64-bit Wine
# prefix of its own in a temporary folder (never ~/.wine, which the Linux editor reads),
# starts one wineserver that stays up until the caller leaves, and removes it all again
# on exit, the server's folder in the temporary folder too. After it, WINEPREFIX names the prefix and
# `"$K2_WINE" PROGRAM.exe` runs a program (scripts/wine-run.sh does that for ctest).
#   K2_SKIP_WINE=1  lets a caller go on without Wine: k2_wine_start then succeeds with
#                   k2_wine_ready=0, and the caller skips what needs Wine
# DISPLAY is left as it is: a caller that runs windows (under Xvfb) sets it first.
# Usage: source scripts/wine-env.sh   (then k2_wine_start; the EXIT trap cleans up)

k2_wine_ready=0

k2_wine_fail() {
  echo "wine: $*" >&2
  if [ "${K2_SKIP_WINE:-0}" = 1 ]; then
    echo "wine: skipped because K2_SKIP_WINE=1" >&2
    return 0
  fi
  return 1
}

# The wineserver keeps its socket in a folder of the system's temporary folder, whose name
# it writes into the prefix's file `wineserver`, and leaves that folder behind when it ends.
k2_wine_server_dir() {
  local name
  name=$(cat "$1/wineserver" 2>/dev/null) || return 1
  [[ "$name" =~ ^wine-[A-Za-z0-9]+$ ]] || return 1
  echo "${TMPDIR:-/tmp}/$name"
}

k2_wine_stop() {
  if [ -n "${K2_WINE_PREFIX_OWNED:-}" ] && [ -d "$K2_WINE_PREFIX_OWNED" ]; then
    WINEPREFIX="$K2_WINE_PREFIX_OWNED" wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX="$K2_WINE_PREFIX_OWNED" wineserver -w >/dev/null 2>&1 || true
    local server_dir
    if server_dir=$(k2_wine_server_dir "$K2_WINE_PREFIX_OWNED"); then rm -rf "$server_dir"; fi
    rm -rf "$K2_WINE_PREFIX_OWNED"
  fi
  K2_WINE_PREFIX_OWNED=
}

# Makes the prefix and starts the server; 0 when Wine is ready, 1 when it cannot run
# (or 0 with k2_wine_ready=0 under K2_SKIP_WINE=1).
k2_wine_start() {
  # Debian's 64-bit loader itself: the `wine` wrapper would warn on every start that the
  # 32-bit one is missing, and nothing here is 32-bit.
  if [ -x /usr/lib/wine/wine64 ]; then
    K2_WINE=/usr/lib/wine/wine64
  elif command -v wine >/dev/null 2>&1; then
    K2_WINE=$(command -v wine)
  else
    k2_wine_fail "wine is not installed (scripts/install-deps.sh wine)"
    return
  fi
  export K2_WINE
  command -v wineserver >/dev/null 2>&1 || { k2_wine_fail "wineserver is missing"; return; }
  K2_WINE_PREFIX_OWNED=$(mktemp -d "${TMPDIR:-/tmp}/k2-wine.XXXXXX")
  trap k2_wine_stop EXIT
  export WINEPREFIX="$K2_WINE_PREFIX_OWNED"
  export WINEARCH=win64
  # No Mono or Gecko installer dialogs, no debug noise on stderr, and no menu builder, which
  # would write the prefix's programs into the user's menus (~/.local/share/applications,
  # ~/.config/menus).
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINEDEBUG=-all
  # Keeps one server for the whole run; else each program start pays for a new one.
  wineserver -p
  if ! "$K2_WINE" wineboot -i >/dev/null 2>&1; then
    k2_wine_stop
    k2_wine_fail "cannot make a Wine prefix (wineboot -i failed)"
    return
  fi
  # The first start after wineboot now and then fails while the prefix is still being set
  # up; only a Wine that fails three times, a few seconds apart, cannot run programs.
  local tries=0
  until "$K2_WINE" cmd /c exit 0 >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -ge 3 ]; then
      k2_wine_stop
      k2_wine_fail "Wine cannot run a Windows program"
      return
    fi
    sleep 3
  done
  k2_wine_ready=1
}
