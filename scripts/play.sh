#!/usr/bin/env bash
# Builds the game (installing what is missing) and starts it in this terminal. It builds in
# a directory of its own (build/play), so it never changes what another build has set.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset play >/dev/null
cmake --build --preset play
exec build/play/psr "$@"
