#!/usr/bin/env bash
# The one test command: installs what is missing, builds the suite normally
# and with AddressSanitizer + UndefinedBehaviorSanitizer, runs every test in
# both, and builds and briefly runs the fuzz harnesses.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/deps.sh

run_suite() {
  local dir=$1
  shift
  echo "== build $dir"
  scripts/build.sh "$dir" "$@"
  echo "== test $dir"
  ctest --test-dir "$dir" --output-on-failure -j "${JOBS:-2}"
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DDISC_SANITIZE=ON -DDISC_BENCH=OFF

echo "== fuzz"
scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DDISC_FUZZ=ON -DDISC_TESTS=OFF -DDISC_BENCH=OFF
scripts/fuzz.sh build-fuzz "${FUZZ_SECONDS:-10}"
