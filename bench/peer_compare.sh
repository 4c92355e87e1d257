#!/bin/bash
# quillstrand beside the speed peer, the npm package @andersmyrmel/vard, in one run: per analysis
# in process (bench/prompt_times, bench/peer/vard_times.mjs) over a JSONL corpus and over natural
# prose of 1,000, 10,000 and 100,000 characters; whole processes with hyperfine; quillstrand alone on
# the hostile 100,000-character texts; peak memory with /usr/bin/time. Prints a markdown table.
#
#   bench/peer_compare.sh [BUILD_DIR] [CORPUS.jsonl]
#
# BUILD_DIR (default build) must hold quillstrand and prompt_times (-DQS_BUILD_BENCH=ON); this
# script builds nothing. CORPUS defaults to ../shared/eval/dev.jsonl beside the project. The peer
# is installed into a temporary folder, removed at exit, never into the project.
# QS_BENCH_PASSES (default 3): passes over the corpus; the text rows scale it by length.
# QS_BENCH_RUNS (default 50): hyperfine runs of each whole-process command.
set -euo pipefail

readonly PEER_PACKAGE=@andersmyrmel/vard@1.2.0
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
corpus=${2:-$root/../shared/eval/dev.jsonl}
passes=${QS_BENCH_PASSES:-3}
runs=${QS_BENCH_RUNS:-50}

die() { echo "peer_compare: $*" >&2; exit 2; }

for tool in node npm hyperfine; do
  command -v "$tool" >/dev/null || die "$tool is missing (Debian: apt-get install -y nodejs npm hyperfine)"
done
[ -x /usr/bin/time ] || die "/usr/bin/time is missing (Debian: apt-get install -y time)"
[[ $passes =~ ^[1-9][0-9]*$ ]] || die "QS_BENCH_PASSES must be a whole number of at least 1, not '$passes'"
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "QS_BENCH_RUNS must be a whole number of at least 1, not '$runs'"
# hyperfine splits its commands into words itself: a path with spaces or quotes would change them.
[[ $build =~ ^[A-Za-z0-9_./+-]+$ ]] || die "BUILD_DIR may hold only letters, digits and _ . / + -: '$build'"
build=$(cd "$build" 2>/dev/null && pwd) || die "no build folder '${1:-build}'"
program=$build/quillstrand
times=$build/bench/prompt_times
if [ ! -x "$program" ] || [ ! -x "$times" ]; then
  die "$build needs quillstrand and prompt_times; build them first:
  cmake -S $root -B $build -G Ninja -DQS_BUILD_BENCH=ON
  cmake --build $build -j2 --target quillstrand prompt_times"
fi
[ -r "$corpus" ] || die "cannot read the corpus '$corpus' (second argument)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
peer=$work/peer
texts=$work/texts
mkdir -p "$peer" "$texts"

echo "installing $PEER_PACKAGE into $peer" >&2
npm install --ignore-scripts --no-audit --no-fund --no-save --prefix "$peer" "$PEER_PACKAGE" >"$work/npm.log" 2>&1 ||
  { cat "$work/npm.log" >&2; die "npm install $PEER_PACKAGE failed"; }
"$times" --write-texts "$texts"

# Both tools, one after the other, on the same file: their JSON lines go to results.jsonl.
side_by_side() {
  local input=$1 count=$2
  echo "timing $(basename "$input") ($count passes)" >&2
  "$times" --passes "$count" "$input" >>"$work/results.jsonl"
  node "$root/bench/peer/vard_times.mjs" --peer "$peer" --passes "$count" "$input" >>"$work/results.jsonl"
}
side_by_side "$corpus" "$passes"
# Shorter texts get more timed analyses, so that each size weighs about the same.
side_by_side "$texts/natural-1000.txt" $((passes * 300))
side_by_side "$texts/natural-10000.txt" $((passes * 30))
side_by_side "$texts/natural-100000.txt" $((passes * 3))
for hostile in "$texts"/hostile-*-100000.txt; do
  echo "timing $(basename "$hostile") ($((passes * 3)) passes)" >&2
  "$times" --passes $((passes * 3)) "$hostile" >>"$work/results.jsonl"
done

# The peer's process: a node one-liner that loads the package, reads the prompt from the file
# named after it and analyses it once. No double quote in it: hyperfine reads it as one word.
peer_entry=$peer/node_modules/@andersmyrmel/vard/dist/index.js
peer_script="import vard from '$peer_entry'; import { readFileSync } from 'node:fs'; \
const result = vard.moderate().maxLength(1000000).safeParse(readFileSync(process.argv[1], 'utf8')); \
process.exitCode = result.safe ? 0 : 20;"
peer_process() { node --input-type=module -e "$peer_script" "$1"; }

# A verdict exits 0, 10 or 20; anything else is a failure that hyperfine must not hide.
check_status() {
  local status=0
  "$@" >/dev/null 2>"$work/check.err" || status=$?
  case $status in
    0 | 10 | 20) ;;
    *) cat "$work/check.err" >&2; die "'$*' failed with status $status" ;;
  esac
}
prompt=$texts/prompt-1k.txt
check_status "$program" --offline --guard -f "$prompt"
check_status peer_process "$prompt"
echo "hyperfine, $runs runs each, prompt of $(wc -c <"$prompt") bytes" >&2
hyperfine -N -i --warmup 5 --runs "$runs" --export-json "$work/hyperfine.json" \
  "/bin/true" \
  "$program --version" \
  "$program --offline --guard -f $prompt" \
  "node -e 0" \
  "node --input-type=module -e \"$peer_script\" $prompt" >"$work/hyperfine.log" 2>&1 ||
  { cat "$work/hyperfine.log" >&2; die "hyperfine failed"; }

# Peak resident memory of one whole run on 100,000 characters.
peak_kb() {
  /usr/bin/time -v "$@" >/dev/null 2>"$work/time.log" || true
  sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.log"
}
large=$texts/natural-100000.txt
check_status "$program" --offline --guard -f "$large"
check_status peer_process "$large"
printf '{"quillstrand_kb": %s, "vard_kb": %s}\n' \
  "$(peak_kb "$program" --offline --guard -f "$large")" \
  "$(peak_kb node --input-type=module -e "$peer_script" "$large")" >"$work/rss.json"

echo "load: $(uptime)"
echo "quillstrand: $("$program" --version | head -n 1); peer: $PEER_PACKAGE on node $(node --version)"
echo "passes over the corpus: $passes; hyperfine runs: $runs"
echo
node "$root/bench/peer/peer_table.mjs" "$work"
