#!/usr/bin/env bash
# Runs every benchmark in bench/ and prints its figures.
set -u
bin=$1
top=$(cd "$(dirname "$0")/.." && pwd)
for b in "$top"/bench/*; do
  case "$b" in
    *.sh) echo "== $(basename "$b")"; bash "$b" "$bin" "$top" ;;
  esac
done
for b in "$bin"/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"; "$b"
done
