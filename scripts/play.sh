#!/usr/bin/env bash
# Builds the game (installing what is missing) and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target psr
exec build/release/psr
