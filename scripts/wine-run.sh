#!/usr/bin/env bash
# ctest's emulator for the Windows build: runs one Windows program under Wine in the
# prefix that scripts/wine-env.sh made (WINEPREFIX), passing its exit status through.
set -euo pipefail
if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX" ]; then
  echo "wine-run.sh: no Wine prefix; run the tests through scripts/wine-ctest.sh" >&2
  exit 125
fi
export WINEDEBUG="${WINEDEBUG:--all}"
# The menu builder stays off even for a prefix made elsewhere: it writes into the user's menus.
case ";${WINEDLLOVERRIDES:-};" in
  *";winemenubuilder.exe=d;"*) ;;
  *) export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d" ;;
esac
# Wine keeps the host's QT_ variables from Windows programs and hands on WINEQT_X as QT_X
# instead: so pass ours on that way (the window's tests set QT_QPA_PLATFORM).
while IFS='=' read -r name _; do
  if [[ "$name" == QT_* ]]; then export "WINE$name=${!name}"; fi
done < <(env)
exec "${K2_WINE:-wine}" "$@"
