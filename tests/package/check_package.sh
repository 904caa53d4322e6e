#!/usr/bin/env bash
# Checks the game's Debian package as a user meets it: its control fields, the files it
# installs and nothing else, the installed program answering --version and --help from a
# scratch root (dpkg -x, no root needed), the man page rendering without a warning, the
# program's hardening, and lintian's verdict where lintian is installed.
#
# Usage: check_package.sh PACKAGE.deb
set -euo pipefail
export LC_ALL=C.UTF-8
here="$(cd "$(dirname "$0")" && pwd)"
deb="$1"
root=$(mktemp -d "${TMPDIR:-/tmp}/psr-package.XXXXXX")
trap 'rm -rf "$root"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
field() { dpkg-deb -f "$deb" "$1"; }

version=$(field Version)
[ -n "$version" ] || fail "no version"
[ "$(field Section)" = games ] || fail "section is '$(field Section)', not games"
depends=$(field Depends)
depended=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
for library in libc6 libsdl2-2.0-0 libstdc++6; do
  grep -Fxq "$library" <<<"$depended" || fail "Depends lacks $library: $depends"
done
description=$(field Description)
[ "$(wc -l <<<"$description")" -gt 2 ] || fail "no long description: $description"
echo "ok:   control fields (Version $version, Depends: $depends)"

dpkg -x "$deb" "$root"
installed=$(cd "$root" && find . -type f -o -type l | sort)
expected=$(sort <<'LIST'
./usr/games/psr
./usr/share/doc/psr/README.md
./usr/share/doc/psr/changelog.gz
./usr/share/doc/psr/copyright
./usr/share/applications/psr.desktop
./usr/share/icons/hicolor/scalable/apps/psr.svg
./usr/share/man/man6/psr.6.gz
LIST
)
[ "$installed" = "$expected" ] || fail "installed files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$installed"))"
echo "ok:   installed files"

program="$root/usr/games/psr"
answer=$("$program" --version </dev/null)
[ "$answer" = "psr $version" ] || fail "psr --version says '$answer', the package is $version"
usage=$("$program" --help </dev/null)
grep -Fq "/usr/share/doc/psr/README.md" <<<"$usage" || fail "--help does not point at the README"
echo "ok:   installed psr --version: $answer"

page="$root/usr/share/man/man6/psr.6.gz"
title=$(zcat "$page" | grep -m1 '^\.TH')
grep -Fq "psr $version" <<<"$title" || fail "man page title line lacks the version: $title"
warnings=$(zcat "$page" | groff -ww -z -man 2>&1)
[ -z "$warnings" ] || fail "groff warns about the man page: $warnings"
warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns about the man page: $warnings"
echo "ok:   man page"

grep -q '^License: Expat' "$root/usr/share/doc/psr/copyright" || fail "copyright names no licence"
grep -Fq 'Permission is hereby granted' "$root/usr/share/doc/psr/copyright" ||
  fail "copyright lacks the licence text"
echo "ok:   copyright"

"$here/check_hardening.sh" "$program" --fortify

if command -v lintian >/dev/null; then
  # Errors and warnings fail; informational and pedantic notes are shown only.
  report=$(lintian --pedantic --info "$deb" 2>&1 | grep -v 'running with root privileges' || true)
  [ -z "$report" ] || echo "$report"
  ! grep -Eq '^[EW]: ' <<<"$report" || fail "lintian"
  echo "ok:   lintian"
fi
