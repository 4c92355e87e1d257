#!/usr/bin/env bash
# Set-up, build, then the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DQS_BUILD_TESTS=ON
ctest --test-dir "$root/build" --output-on-failure -j2
