#!/usr/bin/env bash
# Builds and runs the whole test suite: a short run of each fuzz target, then the normal
# build, the AddressSanitizer and UndefinedBehaviorSanitizer build and the ThreadSanitizer
# build, then the Debian package, installed into a scratch root and checked there; then the
# browser build: its pure layers' tests under Node.js, and the page played end to end in
# headless Chromium (its title compared with the debug build's window).
# PSR_JOBS sets how many jobs build and test at once (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
export PSR_WERROR=1
jobs="${PSR_JOBS:-$(nproc)}"
echo "=== fuzz"
tests/run_fuzzers.sh
for preset in debug asan-ubsan tsan; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "=== package"
scripts/package.sh "$jobs"
tests/package/check_package.sh build/package/psr_*.deb
echo "=== web"
cmake --preset web-tests >/dev/null
cmake --build --preset web-tests -j "$jobs"
ctest --preset web-tests -j "$jobs"
cmake --workflow --preset web >/dev/null
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
node tests/web/web_e2e_test.mjs build/web/site build/debug/psr
