#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   1. the normal build and its whole suite (with benchmarks built),
#   2. the suite again under AddressSanitizer + UndefinedBehaviorSanitizer,
#   3. the framework, settings and headset suites under ThreadSanitizer,
#   4. the viewer's suite under ThreadSanitizer as well, where the worker
#      threads hand their events to the user-interface thread (only the
#      viewer and its tests are built for it),
#   5. each fuzz target for a short fixed time (clang + libFuzzer).
# Each build has its own directory under build/. Exits non-zero on any failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh || exit 1

jobs=${QV_JOBS:-$(nproc)}  # QV_JOBS caps parallelism on a shared machine
supp="$root/scripts/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"

passed=0
failed=0
status=0

# build NAME CMAKE-ARGS... [-- TARGETS...] : configure and build one variant
# in build/NAME; everything, or only the given targets
build() {
  local name=$1; shift
  local args=() how=(-j "$jobs")
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  if [ $# -gt 1 ]; then shift; how+=(--target "$@"); fi
  echo "=== build: $name"
  cmake -S . -B "build/$name" -G Ninja "${args[@]}" >"build/$name.log" 2>&1 &&
    cmake --build "build/$name" "${how[@]}" >>"build/$name.log" 2>&1
  local rc=$?
  if [ $rc -ne 0 ]; then
    tail -60 "build/$name.log"
    echo "=== build $name FAILED (full log: build/$name.log)"
  fi
  return $rc
}

# check NAME CTEST-ARGS... : run ctest in build/NAME and add up its counts
check() {
  local name=$1; shift
  echo "=== tests: $name"
  local out
  out=$(cd "build/$name" && ctest --output-on-failure -j "$jobs" "$@" 2>&1)
  local rc=$?
  echo "$out" | tail -n 400
  local line
  line=$(echo "$out" | grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' | tail -1)
  if [ -n "$line" ]; then
    local f t
    f=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
    t=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/')
    passed=$((passed + t - f))
    failed=$((failed + f))
  elif echo "$out" | grep -q 'No tests were found'; then
    echo "(no tests in $name)"
    rc=0
  else
    failed=$((failed + 1))
  fi
  return $rc
}

mkdir -p build

if build normal -DCMAKE_BUILD_TYPE=RelWithDebInfo; then
  check normal || status=1
else
  status=1; failed=$((failed + 1))
fi

if build asan -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=address; then
  check asan || status=1
else
  status=1; failed=$((failed + 1))
fi

if build tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=thread -DQV_WITH_GUI=OFF; then
  check tsan || status=1
else
  status=1; failed=$((failed + 1))
fi

# The viewer's tests (label "app") need the Qt layers. Ninja's directory
# targets build the viewer and everything its tests run, and none of the
# other suites, which the build above already covers.
if build tsan-app -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=thread \
     -- app/all tests/app/all; then
  check tsan-app -L app || status=1
else
  status=1; failed=$((failed + 1))
fi

if build fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON -DQV_WITH_GUI=OFF \
     -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++; then
  check fuzz -L fuzz || status=1
else
  status=1; failed=$((failed + 1))
fi

echo
echo "total: $passed passed, $failed failed"
if [ $status -ne 0 ] || [ $failed -ne 0 ]; then
  exit 1
fi
exit 0
