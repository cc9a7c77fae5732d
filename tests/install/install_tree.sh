#!/usr/bin/env bash
# make install's layout, into a temporary prefix and staged under DESTDIR:
# the programs in bin, the help file (as the build's help compiler makes it
# from its source), the source and every site template in share/korvelin,
# a man page for each program in man1 and the file formats in man5. Then
# uninstall removes exactly what was installed and leaves anything else.
# Usage: install_tree.sh BIN_DIR SOURCE_DIR BUILD_DIR
set -u
bin=${1:?BIN_DIR}
src=${2:?SOURCE_DIR}
build=${3:?BUILD_DIR}
work=$(mktemp -d "${TMPDIR:-/tmp}/km-install-XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
tree() { (cd "$1" && find . \( -type f -o -type l \) | sort); }

# The files an install into PREFIX must hold.
expected() {
  local prefix=$1 program page
  for program in korvelin marquel korvelin-termcheck korvelin-mkhelp korvelin-reduce indi_pmx_photometer korvelin-robot; do
    [ -x "$bin/$program" ] || continue
    echo "$prefix/bin/$program"
    [ -f "$src/docs/man/$program.1" ] && echo "$prefix/share/man/man1/$program.1"
  done
  for page in "$src"/docs/man/*.5; do echo "$prefix/share/man/man5/$(basename "$page")"; done
  # The INDI clients' entry for the driver.
  [ -x "$bin/indi_pmx_photometer" ] && echo "$prefix/share/indi/indi_pmx_photometer.xml"
  echo "$prefix/share/korvelin/KORVELIN.HLP"
  echo "$prefix/share/korvelin/KORVELIN.HLP.src"
  for file in "$src"/site/*.CFG "$src"/site/*.OLS "$src"/site/*.RAW; do
    [ -f "$file" ] && echo "$prefix/share/korvelin/$(basename "$file")"
  done
}

check_layout() {
  local how=$1 root=$2 prefix=$3 missing
  expected "$prefix" | sed "s|^|$root|" | sort >"$work/want"
  missing=$(while read -r f; do [ -e "$f" ] || echo "$f"; done <"$work/want")
  [ -z "$missing" ] || fail "$how: not installed: $missing"
  for program in korvelin marquel korvelin-termcheck korvelin-mkhelp; do
    [ -x "$root$prefix/bin/$program" ] || fail "$how: $program is not an executable in bin"
  done
  "$bin/korvelin-mkhelp" "$src/site/KORVELIN.HLP.src" "$work/fresh.hlp" ||
    fail "$how: the help compiler refused the help source"
  cmp -s "$work/fresh.hlp" "$root$prefix/share/korvelin/KORVELIN.HLP" ||
    fail "$how: the installed help file is not the compiled help source"
  cmp -s "$src/site/DPARMS.CFG" "$root$prefix/share/korvelin/DPARMS.CFG" ||
    fail "$how: the installed DPARMS.CFG is not the site template"
  [ "$(stat -c %a "$root$prefix/share/korvelin/DPARMS.CFG")" = 644 ] ||
    fail "$how: templates are not installed readable by all (mode 644)"
  echo "ok: $how: the layout"
}

# --- a temporary prefix ---
prefix="$work/prefix"
mkdir -p "$prefix/bin" "$prefix/share/korvelin"
echo "mine" >"$prefix/bin/someone-elses-program"
chmod +x "$prefix/bin/someone-elses-program"
before=$(tree "$prefix")
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"; fail "cmake --install into $prefix failed"; exit 1; }
check_layout "prefix" "" "$prefix"
extra=$(comm -13 <(expected "$prefix" | sort) <(tree "$prefix" | sed "s|^\.|$prefix|") |
        grep -v someone-elses-program)
[ -z "$extra" ] || fail "prefix: installed beyond the expected files: $extra"

# An observer's own file in share/korvelin survives the uninstall, and so
# does the directory that holds it.
echo "notes" >"$prefix/share/korvelin/SITE-NOTES.TXT"
cmake --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 || {
  cat "$work/uninstall.log"; fail "the uninstall target failed"; }
[ "$(tree "$prefix" | grep -v SITE-NOTES.TXT)" = "$before" ] ||
  fail "uninstall did not leave the prefix as it was before the install: $(tree "$prefix")"
[ -f "$prefix/share/korvelin/SITE-NOTES.TXT" ] || fail "uninstall removed a file it had not installed"
[ -x "$prefix/bin/someone-elses-program" ] || fail "uninstall removed a program it had not installed"
echo "ok: prefix: uninstall removed exactly what was installed"

# Again without the observer's file: share/korvelin goes too.
rm "$prefix/share/korvelin/SITE-NOTES.TXT"
cmake --install "$build" --prefix "$prefix" >/dev/null 2>&1 || fail "the second install failed"
cmake --build "$build" --target uninstall >/dev/null 2>&1 || fail "the second uninstall failed"
[ ! -e "$prefix/share/korvelin" ] || fail "the empty share/korvelin was left behind"
[ -d "$prefix/bin" ] || fail "uninstall removed bin/, which it did not make"
echo "ok: prefix: the package's own empty directory is removed"

# --- staged with DESTDIR: the configured prefix under the stage ---
stage="$work/stage"
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
[ -n "$configured" ] || { fail "no CMAKE_INSTALL_PREFIX in the build's cache"; configured=/usr/local; }
DESTDIR="$stage" cmake --install "$build" >/dev/null 2>&1 || fail "the staged install failed"
check_layout "DESTDIR" "$stage" "$configured"
[ "$(tree "$stage" | sed 's|^\.||')" = "$(expected "$configured" | sort)" ] ||
  fail "DESTDIR: the stage holds other files than the install's: $(tree "$stage")"
DESTDIR="$stage" cmake --build "$build" --target uninstall >/dev/null 2>&1 || fail "the staged uninstall failed"
[ -z "$(tree "$stage")" ] || fail "DESTDIR: files left after uninstall: $(tree "$stage")"
echo "ok: DESTDIR: staged install and uninstall"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "PASS"
