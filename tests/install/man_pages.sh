#!/usr/bin/env bash
# Every man page renders through man -l and through groff with all warnings
# on (-ww) without a single warning, and has the sections a reader looks for.
# Usage: man_pages.sh BIN_DIR SOURCE_DIR
set -u
src=${2:?SOURCE_DIR}
if ! command -v groff >/dev/null 2>&1 || ! command -v man >/dev/null 2>&1; then
  echo "skipped: groff or man is not installed"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/km-man-XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

pages=("$src"/docs/man/*.[15])
[ -e "${pages[0]}" ] || { echo "FAIL: no man pages in $src/docs/man"; exit 1; }
for page in "${pages[@]}"; do
  name=$(basename "$page")
  for width in 80 120; do
    MANWIDTH=$width man --warnings=w -l "$page" >"$work/out" 2>"$work/err"
    [ -s "$work/err" ] && fail "$name: man -l (width $width) warns: $(cat "$work/err")"
  done
  groff -man -ww -z -Tutf8 "$page" 2>"$work/err"
  [ -s "$work/err" ] && fail "$name: groff -ww warns: $(cat "$work/err")"
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" "SEE ALSO"; do
    case $name in *.5) [ "$section" = SYNOPSIS ] || [ "$section" = "EXIT STATUS" ] && continue ;; esac
    grep -q "^$section\$" "$work/out" || fail "$name: no $section section"
  done
  echo "ok: $name"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "PASS"
