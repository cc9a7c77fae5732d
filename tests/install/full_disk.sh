#!/usr/bin/env bash
# make install on a disk that fills during the copy: every file is either
# installed whole or left as it was. The disk is a file-size limit (prlimit
# --fsize) below the size of the programs, so each program's copy fails
# part-way; the programs of an earlier install stay whole and executable,
# no temporary is left beside them, and the install fails naming the file.
# Usage: full_disk.sh BIN_DIR SOURCE_DIR BUILD_DIR
set -u
bin=${1:?BIN_DIR}
build=${3:?BUILD_DIR}
command -v prlimit >/dev/null || { echo "skipped: no prlimit"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/km-full-XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix="$work/prefix"
mkdir -p "$prefix/bin"
printf '#!/bin/sh\necho the old korvelin\n' >"$prefix/bin/korvelin"
chmod 755 "$prefix/bin/korvelin"
cp "$prefix/bin/korvelin" "$work/old-korvelin"
limit=$(( $(stat -c %s "$bin/korvelin") / 2 ))

# The manifest is the build's own: keep the one there.
manifest="$build/install_manifest.txt"
[ -f "$manifest" ] && cp "$manifest" "$work/manifest.saved"
prlimit --fsize="$limit" cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1
status=$?
if [ -f "$work/manifest.saved" ]; then cp "$work/manifest.saved" "$manifest"; else rm -f "$manifest"; fi

[ "$status" -ne 0 ] || fail "an install that could not copy its programs reported success"
# CMake wraps its messages: the name may stand across a line end.
tr -s ' \n' '  ' <"$work/install.log" | grep -q "bin/korvelin not installed" ||
  fail "the failure does not name the program: $(tail -3 "$work/install.log")"
cmp -s "$prefix/bin/korvelin" "$work/old-korvelin" || fail "the old korvelin was not kept as it was"
[ "$("$prefix/bin/korvelin")" = "the old korvelin" ] || fail "the old korvelin no longer runs"
leftover=$(find "$prefix" -name '.*.installing')
[ -z "$leftover" ] || fail "temporaries left behind: $leftover"
# Whatever did get installed is whole.
while read -r file; do
  name=$(basename "$file")
  case "$file" in
    */bin/*) cmp -s "$file" "$bin/$name" || fail "$file is installed but not whole" ;;
  esac
done < <(find "$prefix" -type f ! -path "$prefix/bin/korvelin")
echo "ok: a full disk keeps the old program whole"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "PASS"
