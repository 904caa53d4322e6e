#!/usr/bin/env bash
# Builds and runs the whole test suite: the normal build, the AddressSanitizer and
# UndefinedBehaviorSanitizer build and the ThreadSanitizer build, after a short run of each
# fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
export PSR_WERROR=1
jobs=$(nproc)
echo "=== fuzz"
tests/run_fuzzers.sh
for preset in debug asan-ubsan tsan; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
