#!/usr/bin/env bash
# Set-up, build, then the whole test suite: the ordinary build, the same tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, and a short run of every fuzz target.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

echo "== tests"
"$root/scripts/build.sh" "$root/build" -DQS_BUILD_TESTS=ON
ctest --test-dir "$root/build" --output-on-failure -j2

echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
"$root/scripts/build.sh" "$root/build-asan" -DQS_BUILD_TESTS=ON -DQS_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j2

if [ -x "$root/scripts/fuzz.sh" ]; then
  echo "== fuzzing, 30 s per target"
  "$root/scripts/fuzz.sh" 30
fi
