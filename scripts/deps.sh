#!/usr/bin/env bash
# Installs what building (or building and testing) needs on a Debian machine,
# or, when not run as root, prints the one apt-get line that does.
# Usage: deps.sh [build|test]   (test, the default, is the build set and more)
# KM_INDI=OFF or KM_REDUCE=OFF leave out what the INDI driver or the reducer
# needs, as the build options of the same names leave them out of the build.
set -u
set_name=${1:-test}
case $set_name in build | test) ;; *) echo "usage: deps.sh [build|test]" >&2; exit 2 ;; esac
on() { case ${1:-ON} in OFF | off | 0 | NO | no | FALSE | false) return 1 ;; esac; return 0; }
need=()
have() { command -v "$1" >/dev/null 2>&1; }

# The build set: KORVELIN and MARQUEL, and the driver and the reducer when on.
have g++ || need+=(g++)
have cmake || need+=(cmake)
have make || need+=(make)
have pkg-config || need+=(pkg-config)
[ -e /usr/include/term.h ] || need+=(libncurses-dev)
[ -e /usr/include/erfa.h ] || need+=(liberfa-dev)
# libindi: its client library for KORVELIN's GoTo mount (and the robot),
# its driver library for the INDI driver.
[ -e /usr/include/libindi/baseclient.h ] || need+=(libindi-dev)
if on "${KM_REDUCE:-ON}"; then
  [ -e /usr/include/cairo/cairo.h ] || need+=(libcairo2-dev)
fi

# The test set: the test framework and the tools the tests drive the programs with.
if [ "$set_name" = test ]; then
  [ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  have tmux || need+=(tmux)
  have python3 || need+=(python3)
  # The kill tests put their kills at chosen system calls with strace.
  have strace || need+=(strace)
  # A robotic night is tested on a compressed clock.
  if on "${KM_INDI:-ON}" && on "${KM_ROBOT:-ON}"; then have faketime || need+=(faketime); fi
  # The INDI tests drive the driver under the INDI server with its clients.
  if on "${KM_INDI:-ON}"; then have indiserver || need+=(indi-bin); fi
  # The man page test renders every page with groff and man.
  have groff || need+=(groff-base)
  have man || need+=(man-db)
  # clang with libFuzzer and the sanitizers' runtimes, for the fuzz targets.
  have clang++ || need+=(clang)
  fuzzer_runtime() {
    local dir
    dir=$(clang++ -print-runtime-dir 2>/dev/null) || return 1
    compgen -G "$dir/libclang_rt.fuzzer*.a" >/dev/null || compgen -G "$dir/../*/libclang_rt.fuzzer*.a" >/dev/null
  }
  have clang++ && fuzzer_runtime || need+=(libclang-rt-dev)
fi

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
