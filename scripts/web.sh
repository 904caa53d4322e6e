#!/usr/bin/env bash
# Builds the game for a web browser (installing what is missing) into build/web/site/ and
# serves that folder on this computer alone, printing the address to open.
#
# Usage: scripts/web.sh [port, default: 8000]
set -euo pipefail
cd "$(dirname "$0")/.."
port="${1:-8000}"
scripts/setup.sh --web
cmake --workflow --preset web >/dev/null
site="$PWD/build/web/site"
echo "The game's folder: $site"
echo "Open http://127.0.0.1:$port/ in a web browser (Ctrl+C here stops the server)."
cd "$site"
exec python3 -m http.server --bind 127.0.0.1 "$port"
