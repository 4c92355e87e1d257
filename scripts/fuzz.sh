#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 16, AddressSanitizer + UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs each one for SECONDS on a copy of its seed corpus (tests/fuzz_corpus/<target>/,
# never written to). Prints one summary line per target and exits non-zero when any target crashes,
# leaks, times out or breaks an invariant; the input that did it is kept in
# build-fuzz/fuzz-runs/<target>/ (add it to tests/fuzz_corpus/<target>/ once fixed).
#
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]       (default: 30 seconds, every target)
# Environment: QS_FUZZ_BUILD_DIR (default build-fuzz), QS_FUZZ_CXX (default clang++-16),
#   QS_FUZZ_JOBS (build jobs, and targets fuzzed at once, default 2), QS_FUZZ_KEEP_CORPUS=1 (go on
#   from the corpus of the previous run instead of a fresh copy of the seeds, for long local
#   campaigns).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
shift || true
build_dir="${QS_FUZZ_BUILD_DIR:-$root/build-fuzz}"
cxx="${QS_FUZZ_CXX:-clang++-16}"
jobs="${QS_FUZZ_JOBS:-2}"

# The targets and their longest inputs, from the list the build reads too.
declare -A max_len=()
all_targets=()
while read -r name _function length _source; do
  all_targets+=("$name")
  max_len[$name]="$length"
done < <(grep -E '^[a-z]' "$root/fuzz/targets.txt")
targets=("$@")
if ((${#targets[@]} == 0)); then targets=("${all_targets[@]}"); fi
for target in "${targets[@]}"; do
  if [ -z "${max_len[$target]:-}" ]; then
    echo "fuzz.sh: unknown target '$target' (known: ${all_targets[*]})" >&2
    exit 2
  fi
done
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz.sh: QS_FUZZ_JOBS must be a positive whole number, not '$jobs'" >&2
  exit 2
fi
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds == 0)); then
  echo "fuzz.sh: SECONDS must be a positive whole number, not '$seconds'" >&2
  exit 2
fi
if ! command -v "$cxx" >/dev/null; then
  echo "fuzz.sh: $cxx not found (scripts/setup.sh installs clang-16 and libclang-rt-16-dev)" >&2
  exit 2
fi

# libstdc++ 12 gates <expected> on __cpp_concepts >= 202002L, which clang 16 supports but does not
# yet announce.
. "$root/scripts/compiler_cache.sh"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler_cache_args[@]}" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="-Wno-macro-redefined -D__cpp_concepts=202002L" \
  -DQS_FUZZ=ON -DQS_BUILD_TESTS=OFF -DQS_BUILD_BENCH=OFF >/dev/null
build_log="$build_dir/fuzz-build.log"
if ! cmake --build "$build_dir" -j "$jobs" --target "${targets[@]/#/fuzz_}" >"$build_log" 2>&1; then
  tail -n 40 "$build_log" >&2
  echo "fuzz.sh: build failed (full log: $build_log)" >&2
  exit 1
fi

# Leaks count as failures; UBSan reports stop the run with a stack (-fno-sanitize-recover).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Debian's clang 16 runtime looks only for /usr/bin/llvm-symbolizer-16 (package llvm-16) and prints
# bare addresses when it is missing: point it at whichever symbolizer there is.
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ]; then
  symbolizer="$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)"
  if [ -n "$symbolizer" ]; then
    export ASAN_SYMBOLIZER_PATH="$symbolizer" UBSAN_SYMBOLIZER_PATH="$symbolizer"
  else
    echo "fuzz.sh: no llvm-symbolizer, stacks will show bare addresses (scripts/setup.sh installs llvm-16)" >&2
  fi
fi

# "ok — 1234 runs, cov 567, ft 890, corpus 45 (12Kb)" from libFuzzer's last lines.
summary_of() {
  local log="$1" runs cov ft corp
  runs="$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -n 1 || true)"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2 || true)"
  ft="$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2 || true)"
  corp="$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -n 1 | cut -d' ' -f2 || true)"
  echo "${runs:-?} runs, cov ${cov:-?}, ft ${ft:-?}, corpus ${corp%%/*} (${corp##*/})"
}

# Fuzzes one target; its summary goes to $run_dir/summary, its exit status to $run_dir/status.
fuzz_target() {
  local target="$1" run_dir="$build_dir/fuzz-runs/$1" status=0 log dict=()
  if [ "${QS_FUZZ_KEEP_CORPUS:-0}" != 1 ] || [ ! -d "$run_dir/corpus" ]; then
    rm -rf "$run_dir/corpus"
    mkdir -p "$run_dir/corpus"
    cp "$root/tests/fuzz_corpus/$target/"* "$run_dir/corpus/"
  fi
  rm -rf "$run_dir/artifacts"
  mkdir -p "$run_dir/artifacts"
  log="$run_dir/fuzz.log"
  if [ -f "$root/fuzz/dictionaries/$target.dict" ]; then dict=(-dict="$root/fuzz/dictionaries/$target.dict"); fi
  # The outer time-out is a safety net only: libFuzzer stops itself after -max_total_time. Its own
  # -timeout is wall-clock time: one input takes milliseconds, but a niced fuzzer on a busy machine
  # can wait many seconds for the processor (seen: 15 s while ASan recycled its quarantine), so the
  # limit leaves room for that and still stops a hang.
  timeout --kill-after=30 $((seconds + 300)) nice -n 10 "$build_dir/fuzz/fuzz_$target" \
    -max_total_time="$seconds" -max_len="${max_len[$target]}" -rss_limit_mb=2048 -timeout=60 \
    -print_final_stats=1 "${dict[@]}" -artifact_prefix="$run_dir/artifacts/" "$run_dir/corpus" >"$log" 2>&1 || status=$?
  {
    if ((status == 0)); then
      echo "fuzz $target: ok — $(summary_of "$log"), ${seconds} s"
    else
      echo "fuzz $target: FAILED (status $status) — $(summary_of "$log")"
      grep -E '^(==[0-9]+==ERROR|SUMMARY:|invariant broken|fuzz target tried)|runtime error:|ALARM' "$log" | head -n 10 | sed 's/^/  /' || true
      for artifact in "$run_dir/artifacts/"*; do
        if [ -e "$artifact" ]; then echo "  input kept: $artifact"; fi
      done
      echo "  full log: $log"
    fi
  } >"$run_dir/summary"
  echo "$status" >"$run_dir/status"
}

# Targets run $jobs at a time, each for its full SECONDS; the summaries print in list order.
started=$SECONDS
for target in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  mkdir -p "$build_dir/fuzz-runs/$target"
  rm -f "$build_dir/fuzz-runs/$target/summary" "$build_dir/fuzz-runs/$target/status"
  fuzz_target "$target" &
done
wait
failed=()
for target in "${targets[@]}"; do
  run_dir="$build_dir/fuzz-runs/$target"
  status="$(cat "$run_dir/status" 2>/dev/null || echo '?')"
  cat "$run_dir/summary" 2>/dev/null || echo "fuzz $target: FAILED, no summary"
  if [ "$status" != 0 ]; then failed+=("$target"); fi
done
echo "fuzz.sh: ${#targets[@]} target(s), $jobs at a time, $((SECONDS - started)) s"

if ((${#failed[@]} > 0)); then
  echo "fuzz.sh: ${#failed[@]} target(s) failed: ${failed[*]}" >&2
  exit 1
fi
