#!/usr/bin/env bash
# Runs every benchmark and prints its figures.
set -u
bin=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
for program in korvelin-termcheck korvelin marquel; do
  bash "$top/bench/idle.sh" "$bin" "$top" "$program"
done
# bench_indi starts indiserver with the INDI driver itself.
for b in "$bin"/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
