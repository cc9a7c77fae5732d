#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine, or, when not
# run as root, prints the one apt-get line that does.
set -u
need=()
have() { command -v "$1" >/dev/null 2>&1; }
have g++ || need+=(g++)
have cmake || need+=(cmake)
have make || need+=(make)
have tmux || need+=(tmux)
# The man page test renders every page with groff and man.
have groff || need+=(groff-base)
have man || need+=(man-db)
[ -e /usr/include/term.h ] || need+=(libncurses-dev)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -e /usr/include/erfa.h ] || need+=(liberfa-dev)
have pkg-config || need+=(pkg-config)
[ -e /usr/include/cairo/cairo.h ] || need+=(libcairo2-dev)
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq "${need[@]}" >/dev/null || exit 1
else
  echo "Missing packages. Install them with:"
  echo "  sudo apt-get install -y ${need[*]}"
  exit 1
fi
