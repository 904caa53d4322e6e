#!/usr/bin/env bash
# Builds the Debian package of the game (installing what is missing) into build/package/,
# as psr_<version>_<architecture>.deb, and prints its path.
#
# Usage: scripts/package.sh [parallel jobs, default: all processors]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${1:-$(nproc)}"
scripts/setup.sh --package
cmake --preset package >/dev/null
cmake --build --preset package -j "$jobs"
# Only this run's package is left, so that the path printed is the one just built.
rm -f build/package/psr_*.deb
cpack --preset package
ls build/package/psr_*.deb
