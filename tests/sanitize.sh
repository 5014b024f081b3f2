#!/bin/sh
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs
# the whole test suite there. Any memory error, undefined behaviour or leak fails its test.
#   tests/sanitize.sh [CTEST_ARGS...]        e.g. tests/sanitize.sh -E '^e2e\.'
# With FUZZ_SECONDS=N it first builds the libFuzzer targets with clang in build-fuzz/ and runs
# each for N seconds from the kept corpus.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-asan -DBRAKMOOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-asan -j"$jobs"
# Leaks inside third-party libraries are named in tests/lsan.supp, and nothing else.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_AUDIODRIVER=dummy

if [ -n "${FUZZ_SECONDS:-}" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DBRAKMOOR_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build-fuzz -j"$jobs" --target fuzz_targets
  fuzz/run.sh build-fuzz "$FUZZ_SECONDS"
fi

ctest --test-dir build-asan --output-on-failure -j"$jobs" "$@"
