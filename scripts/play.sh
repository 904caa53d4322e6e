#!/usr/bin/env bash
# Builds the game (installing what is missing) and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The game alone: no tests or benchmarks to configure.
cmake --preset release -DPSR_TESTS=OFF -DPSR_BENCH=OFF >/dev/null
cmake --build --preset release --target psr
exec build/release/psr
