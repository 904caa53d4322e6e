#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target (build/fuzz/fuzz/*_fuzz) for a short
# fixed time each. The corpus each one grows is kept in fuzz-corpus/<target>/ (ignored by
# git), a crashing input lands in build/fuzz/artifacts/. A fuzz/<target>.dict is used
# when present. Exit status 1 when any target failed.
#
# Usage: tests/run_fuzzers.sh [seconds per target, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"

cmake --preset fuzz
cmake --build --preset fuzz --target fuzzers

shopt -s nullglob
targets=(build/fuzz/fuzz/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "run_fuzzers: no fuzz targets in build/fuzz/fuzz" >&2
  exit 1
fi

mkdir -p build/fuzz/artifacts
failed=()
for target in "${targets[@]}"; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="fuzz-corpus/$name"
  mkdir -p "$corpus"
  options=(-max_total_time="$seconds" -artifact_prefix="build/fuzz/artifacts/$name-")
  [ -f "fuzz/$name.dict" ] && options+=(-dict="fuzz/$name.dict")
  echo "== $name: ${seconds} s"
  if ! "$target" "${options[@]}" "$corpus"; then
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "run_fuzzers: failed: ${failed[*]}" >&2
  exit 1
fi
echo "run_fuzzers: all ${#targets[@]} targets ran ${seconds} s without a failure"
