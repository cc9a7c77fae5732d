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
have python3 || need+=(python3)
# The INDI driver's library, and the server and clients its tests drive it with.
[ -e /usr/include/libindi/defaultdevice.h ] || need+=(libindi-dev)
have indiserver || need+=(indi-bin)
# The man page test renders every page with groff and man.
have groff || need+=(groff-base)
have man || need+=(man-db)
[ -e /usr/include/term.h ] || need+=(libncurses-dev)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -e /usr/include/erfa.h ] || need+=(liberfa-dev)
have pkg-config || need+=(pkg-config)
# A robotic night is tested on a compressed clock; the INDI client library
# is in libindi-dev.
have faketime || need+=(faketime)
[ -e /usr/include/cairo/cairo.h ] || need+=(libcairo2-dev)
# clang with libFuzzer and the sanitizers' runtimes, for the fuzz targets.
have clang++ || need+=(clang)
fuzzer_runtime() {
  local dir
  dir=$(clang++ -print-runtime-dir 2>/dev/null) || return 1
  compgen -G "$dir/libclang_rt.fuzzer*.a" >/dev/null || compgen -G "$dir/../*/libclang_rt.fuzzer*.a" >/dev/null
}
have clang++ && fuzzer_runtime || need+=(libclang-rt-dev)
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
