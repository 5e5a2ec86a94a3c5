#!/usr/bin/env bash
# Builds the editor and starts it: on the installed game when one is found, otherwise on a
# generated demo game folder. Extra arguments go to the editor (for example --game-dir DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh editor
cmake --preset editor
cmake --build --preset editor -j "$(nproc)"
bin=build/editor
if [ $# -gt 0 ]; then
  exec "$bin/app/k2editor" "$@"
fi
reg="${WINEPREFIX:-$HOME/.wine}/system.reg"
if [ -f "$reg" ] && grep -qi 'Halvstad Ltd\.\\\\Korvath 2 Brevannic\]' "$reg"; then
  exec "$bin/app/k2editor"
fi
demo=build/demo-game
"$bin/cli/k2tool" demo "$demo"
echo "no installed game found: starting on the demo game folder $demo"
exec "$bin/app/k2editor" --game-dir "$demo"
