#!/usr/bin/env bash
# Every program follows the same conventions: -h and --help print the usage
# and --version "NAME VERSION" on standard output with status 0 and nothing
# on standard error; a wrong option gives one line "NAME: ..." on standard
# error, nothing on standard output, and status 64.
# Usage: command_line.sh BIN_DIR SOURCE_DIR BUILD_DIR VERSION
set -u
bin=${1:?BIN_DIR}
version=${4:?VERSION}
work=$(mktemp -d "${TMPDIR:-/tmp}/km-cmdline-XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs a program; leaves the status in $status, its output in out and err.
run() {
  "$@" >"$work/out" 2>"$work/err" </dev/null
  status=$?
}

required="korvelin marquel korvelin-termcheck korvelin-mkhelp"
optional="korvelin-reduce indi_pmx_photometer korvelin-robot"
for program in $required $optional; do
  if [ ! -x "$bin/$program" ]; then
    case " $required " in *" $program "*) fail "$program has not been built" ;; esac
    continue
  fi
  for help in --help -h; do
    run "$bin/$program" $help
    [ "$status" = 0 ] || fail "$program $help: status $status"
    grep -q '^Usage: ' "$work/out" || fail "$program $help: no Usage line on standard output"
    [ -s "$work/err" ] && fail "$program $help wrote to standard error: $(cat "$work/err")"
  done

  run "$bin/$program" --version
  [ "$status" = 0 ] || fail "$program --version: status $status"
  [ "$(cat "$work/out")" = "$program $version" ] ||
    fail "$program --version printed '$(cat "$work/out")', expected '$program $version'"
  [ -s "$work/err" ] && fail "$program --version wrote to standard error: $(cat "$work/err")"

  for wrong in --no-such-option -Q; do
    run "$bin/$program" $wrong
    [ "$status" = 64 ] || fail "$program $wrong: status $status, expected 64"
    [ -s "$work/out" ] && fail "$program $wrong wrote to standard output: $(cat "$work/out")"
    if [ "$(wc -l <"$work/err")" != 1 ] || ! grep -q "^$program: .*$wrong" "$work/err"; then
      fail "$program $wrong: standard error is not one line naming the option: $(cat "$work/err")"
    fi
  done
  echo "ok: $program"
done

# A wrong value or a wrong number of arguments counts as a wrong option too.
run "$bin/korvelin" --board=nonsense
[ "$status" = 64 ] || fail "korvelin --board=nonsense: status $status, expected 64"
run "$bin/korvelin-mkhelp" only-one
[ "$status" = 64 ] || fail "korvelin-mkhelp with one argument: status $status, expected 64"
run "$bin/marquel" extra
[ "$status" = 64 ] || fail "marquel with an argument: status $status, expected 64"
if [ -x "$bin/indi_pmx_photometer" ]; then
  run "$bin/indi_pmx_photometer" -d "$work/none"
  [ "$status" = 64 ] || fail "indi_pmx_photometer -d with no such directory: status $status, expected 64"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "PASS"
