#!/usr/bin/env bash
# Reads a built program and checks that it carries the hardening a Debian build gives:
# position-independent, full RELRO (GNU_RELRO with immediate binding), a stack that is not
# executable, the stack protector and, with --fortify (optimised builds), glibc's checked
# functions. Where Debian's hardening-check is installed it gives its own verdict too.
# (Stack clash protection leaves no mark that can be read back from the binary.)
#
# Usage: check_hardening.sh PROGRAM [--fortify]
set -euo pipefail
export LC_ALL=C
program="$1"
fortify="${2:-}"
failures=0
check() {
  local what="$1"
  shift
  if "$@" >/dev/null; then
    echo "ok:   $what"
  else
    echo "FAIL: $what" >&2
    failures=$((failures + 1))
  fi
}

header=$(readelf -h -W "$program")
dynamic=$(readelf -d -W "$program")
segments=$(readelf -l -W "$program")
symbols=$(readelf --dyn-syms -W "$program")

check "position-independent executable" grep -Eq 'Type:[[:space:]]+DYN' <<<"$header"
check "PIE flag" grep -Eq 'FLAGS_1.*\bPIE\b' <<<"$dynamic"
check "RELRO segment" grep -Eq '^[[:space:]]*GNU_RELRO' <<<"$segments"
check "immediate binding (full RELRO)" grep -Eq '\(BIND_NOW\)|FLAGS.*\bNOW\b' <<<"$dynamic"
check "stack not executable" grep -Eq '^[[:space:]]*GNU_STACK.* RW +0x' <<<"$segments"
check "stack protector" grep -q '__stack_chk_fail' <<<"$symbols"
if [ "$fortify" = "--fortify" ]; then
  check "checked functions (_FORTIFY_SOURCE)" grep -Eq '__[a-z_]+_chk@' <<<"$symbols"
fi

if command -v hardening-check >/dev/null; then
  # Debian builds its own programs without control-flow protection: that check is left out.
  options=(--nocfprotection)
  [ "$fortify" = "--fortify" ] || options+=(--nofortify)
  check "hardening-check" hardening-check "${options[@]}" "$program"
fi

[ "$failures" -eq 0 ]
