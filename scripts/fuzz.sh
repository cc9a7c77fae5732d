#!/usr/bin/env bash
# The libFuzzer targets of fuzz/, built apart with clang and the sanitizers.
#   fuzz.sh build BUILD_DIR [JOBS]          configure and build every target
#   fuzz.sh run BUILD_DIR TARGET SECONDS [keep]
#                                           run one target over its seeds and
#                                           regression cases, then fuzz it; with
#                                           keep, on the inputs earlier runs
#                                           found too, and the new ones kept
#   fuzz.sh all BUILD_DIR SECONDS [JOBS]    run every target, JOBS at a time, keeping
# A finding is kept in BUILD_DIR/findings/TARGET/; once fixed, its input goes
# to fuzz/regressions/TARGET/ so that every later run tries it first.
# Exit status 77: the fuzzers cannot be built here (no clang or libFuzzer).
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
command=${1:?usage: fuzz.sh build|run|all BUILD_DIR ...}
build=${2:?usage: fuzz.sh build|run|all BUILD_DIR ...}
case "$build" in /*) ;; *) build=$PWD/$build ;; esac

# clang++ that links a libFuzzer program.
have_fuzzer() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local probe
  probe=$(mktemp -d "${TMPDIR:-/tmp}/km-fuzz-probe-XXXXXX") || return 1
  printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' >"$probe/probe.cpp"
  clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1
  local status=$?
  rm -rf "$probe"
  return $status
}

targets() {
  sed -n 's/^km_fuzz_target(\([a-z0-9_]*\).*/\1/p' "$top/fuzz/CMakeLists.txt"
}

case "$command" in
build)
  jobs=${3:-2}
  if ! have_fuzzer; then
    echo "fuzz: clang++ with libFuzzer is not installed; the fuzz targets are not built"
    exit 77
  fi
  cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DKM_FUZZ=ON -DKM_TESTS=OFF >/dev/null || exit 1
  cmake --build "$build" --target fuzz_all -j "$jobs"
  ;;
run)
  target=${3:?target}
  seconds=${4:?seconds}
  program=$build/bin/fuzz_$target
  if [ ! -x "$program" ]; then
    echo "fuzz: $program is not built"
    exit 77
  fi
  findings=$build/findings/$target
  mkdir -p "$findings"
  if [ "${5:-}" = keep ]; then
    corpus=$build/corpus/$target
    mkdir -p "$corpus"
  else
    # A short run (the tests) starts afresh, so it takes the same time every time.
    corpus=$(mktemp -d "${TMPDIR:-/tmp}/km-fuzz-$target-XXXXXX") || exit 1
    trap 'rm -rf "$corpus"' EXIT
  fi
  inputs=("$corpus" "$top/fuzz/corpus/$target")
  [ -d "$top/fuzz/regressions/$target" ] && inputs+=("$top/fuzz/regressions/$target")
  # New inputs go to the first directory, never into the tree.
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -error_exitcode=3 -timeout_exitcode=3 -artifact_prefix="$findings/" -print_final_stats=1 "${inputs[@]}" >"$build/fuzz_$target.log" 2>&1
  status=$?
  grep -E '^(stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)' "$build/fuzz_$target.log" |
    tr '\n' ' ' | sed "s/^/fuzz_$target: /; s/\$/\n/"
  if [ $status -ne 0 ]; then
    echo "fuzz_$target: FINDING (status $status); log $build/fuzz_$target.log"
    grep -E 'ERROR|SUMMARY|Test unit written' "$build/fuzz_$target.log" | head -5
    exit 1
  fi
  ;;
all)
  seconds=${3:?seconds}
  jobs=${4:-2}
  targets | xargs -P "$jobs" -I{} bash "$0" run "$build" {} "$seconds" keep
  ;;
*)
  echo "usage: fuzz.sh build|run|all BUILD_DIR ..." >&2
  exit 2
  ;;
esac
