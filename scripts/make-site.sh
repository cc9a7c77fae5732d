#!/usr/bin/env bash
# Makes the ready observing directory from site/ on the first run; later runs
# keep what is there (the observer's DPARMS.CFG) and only add missing files.
set -eu
bin=$1
site=$2
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$site"
for f in "$top"/site/*; do
  [ -f "$f" ] || continue
  name=$(basename "$f")
  case "$name" in *.src) continue ;; esac
  [ -e "$site/$name" ] || cp "$f" "$site/$name"
done
# The help file is built from its source every time, so it follows the program.
if [ -x "$bin/korvelin-mkhelp" ] && [ -f "$top/site/KORVELIN.HLP.src" ]; then
  "$bin/korvelin-mkhelp" "$top/site/KORVELIN.HLP.src" "$site/KORVELIN.HLP"
fi
