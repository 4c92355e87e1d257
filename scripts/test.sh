#!/usr/bin/env bash
# Set-up, then the whole test suite three ways: the ordinary build (build/), the same suite under
# AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/), and a short run of every fuzzing
# target (build-fuzz/, 30 s each). Stops at the first of the three that fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DQS_BUILD_TESTS=ON
ctest --test-dir "$root/build" --output-on-failure -j2
"$root/scripts/test-sanitized.sh"
"$root/scripts/fuzz.sh" 30
