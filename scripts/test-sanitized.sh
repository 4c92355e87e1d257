#!/usr/bin/env bash
# The whole test suite under AddressSanitizer + UndefinedBehaviorSanitizer (g++), in build-asan/.
# The build runs the rules digester too, so it is checked under the sanitizers as well.
#
# Usage: scripts/test-sanitized.sh [CTEST ARGUMENTS...]
# Environment: QS_ASAN_BUILD_DIR (default build-asan), QS_JOBS (build and test jobs, default 2).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${QS_ASAN_BUILD_DIR:-$root/build-asan}"
jobs="${QS_JOBS:-2}"
started=$SECONDS

"$root/scripts/setup.sh"
# Leaks count as failures; any UBSan report stops the process with a stack, so the test fails.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# -O1 -g1, as the sanitizers' authors advise: stacks keep their lines, and the build takes about
# half the time of -O2 -g. Only what the tests run is built (no developer tools).
. "$root/scripts/compiler_cache.sh"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler_cache_args[@]}" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DQS_BUILD_TESTS=ON -DQS_SANITIZE=ON -DQS_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build_dir" -j "$jobs"
built=$SECONDS
status=0
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" "$@" || status=$?
echo "test-sanitized: build $((built - started)) s, tests $((SECONDS - built)) s, status $status"
exit "$status"
