#!/usr/bin/env bash
# Runs two quillstrand programs over every text of a JSON Lines corpus and compares what each run
# shows: standard output, standard error and exit status, byte for byte. The modes that call a model
# talk to build/tests/support/ollama_double_server (a stand-in Ollama with one model and a fixed valid grading), so
# both programs get the very same answers. Durations ("· 67 ms", "duration_ms") are the only thing
# allowed to differ.
#
# Usage: scripts/compare_outputs.sh OLD_BIN NEW_BIN [CORPUS]
#   CORPUS defaults to ../shared/eval/dev.jsonl from the repository's root; each line is a JSON
#   object whose "text" is the prompt (lines without one are counted and left out).
# Environment: QS_COMPARE_JOBS (texts compared at once, default 2), QS_DOUBLE_SERVER (the server
#   program, default build/tests/support/ollama_double_server), QS_COMPARE_KEEP=1 (keep the work folder, with the
#   outputs of the differing runs, and print its path).
# Prints one line per mode: identical and different counts, and the corpus line number of the first
# text that differs. Exits 0 when every run matched, 1 on any difference, 2 on a usage error.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

usage() {
  echo "usage: scripts/compare_outputs.sh OLD_BIN NEW_BIN [CORPUS]" >&2
  exit 2
}
(($# >= 2 && $# <= 3)) || usage
old_bin="$(realpath -e -- "$1" 2>/dev/null)" || { echo "compare_outputs: no program at '$1'" >&2; exit 2; }
new_bin="$(realpath -e -- "$2" 2>/dev/null)" || { echo "compare_outputs: no program at '$2'" >&2; exit 2; }
corpus="${3:-$root/../shared/eval/dev.jsonl}"
server="${QS_DOUBLE_SERVER:-$root/build/tests/support/ollama_double_server}"
jobs="${QS_COMPARE_JOBS:-2}"
for program in "$old_bin" "$new_bin" "$server"; do
  [ -x "$program" ] || { echo "compare_outputs: '$program' is not an executable program" >&2; exit 2; }
done
[ -r "$corpus" ] || { echo "compare_outputs: cannot read the corpus '$corpus'" >&2; exit 2; }
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "compare_outputs: QS_COMPARE_JOBS must be a positive whole number" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/quillstrand-compare.XXXXXX")"
server_pid=""
finish() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  if [ "${QS_COMPARE_KEEP:-0}" = 1 ]; then echo "compare_outputs: work folder kept: $work" >&2; else rm -rf "$work"; fi
}
trap finish EXIT

# One file per text, named by its corpus line number: the programs read it with -f, so no text
# can be taken for an option.
mkdir -p "$work/texts" "$work/runs"
skipped="$(python3 - "$corpus" "$work/texts" <<'PY'
import json, sys
corpus, folder = sys.argv[1], sys.argv[2]
skipped = 0
with open(corpus, encoding="utf-8", errors="surrogateescape") as lines:
    for number, line in enumerate(lines, start=1):
        try:
            text = json.loads(line)["text"]
        except (ValueError, KeyError, TypeError):
            skipped += 1
            continue
        if not isinstance(text, str):
            skipped += 1
            continue
        with open(f"{folder}/{number}", "w", encoding="utf-8", errors="surrogatepass") as out:
            out.write(text)
print(skipped)
PY
)"

"$server" 0 >"$work/server.address" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do
  if [ -s "$work/server.address" ]; then break; fi
  sleep 0.05
done
address="$(head -n 1 "$work/server.address")"
[ -n "$address" ] || { echo "compare_outputs: the Ollama double did not start ($(cat "$work/server.log"))" >&2; exit 2; }

# Every run sees the double as its Ollama server and no default model of the caller's.
export OLLAMA_HOST="$address"
unset QUILLSTRAND_MODEL
export LC_ALL=C.UTF-8 old_bin new_bin work

# Compares both programs on the texts named in the arguments, all modes; prints "MODE LINE same"
# or "MODE LINE differs" per run pair. Outputs of a differing pair stay in runs/MODE/LINE.*.
compare_texts() {
  local modes=("offline:--offline" "offline_json:--offline --json" "offline_guard:--offline --guard"
               "guard:--guard" "full:" "full_json:--json")
  local text line entry mode flags side program status kept
  for text in "$@"; do
    line="${text##*/}"
    for entry in "${modes[@]}"; do
      mode="${entry%%:*}"
      read -r -a flags <<<"${entry#*:}"
      kept="$work/runs/$mode/$line"
      for side in old new; do
        program="$old_bin"
        if [ "$side" = new ]; then program="$new_bin"; fi
        status=0
        "$program" "${flags[@]}" -f "$text" </dev/null >"$kept.$side.out" 2>"$kept.$side.err" || status=$?
        echo "$status" >"$kept.$side.status"
      done
      if ! cmp -s "$kept.old.out" "$kept.new.out" || ! cmp -s "$kept.old.err" "$kept.new.err" ||
         ! cmp -s "$kept.old.status" "$kept.new.status"; then
        # Only the durations may differ.
        for side in old new; do
          sed -E 's/· [0-9]+ ms/· N ms/g; s/"duration_ms": *[0-9]+/"duration_ms": N/g' \
            "$kept.$side.out" >"$kept.$side.out.masked"
        done
        if ! cmp -s "$kept.old.out.masked" "$kept.new.out.masked" || ! cmp -s "$kept.old.err" "$kept.new.err" ||
           ! cmp -s "$kept.old.status" "$kept.new.status"; then
          echo "$mode $line differs"
          continue
        fi
      fi
      rm -f "$kept".*
      echo "$mode $line same"
    done
  done
}
export -f compare_texts
for mode in offline offline_json offline_guard guard full full_json; do mkdir -p "$work/runs/$mode"; done

find "$work/texts" -type f | sort -t/ -k1 -V | xargs -r -n 40 -P "$jobs" bash -c 'compare_texts "$@"' compare_texts \
  >"$work/results"

if [ "$skipped" != 0 ]; then echo "compare_outputs: $skipped corpus line(s) without a text, left out"; fi
awk '
  { seen[$1] = 1
    if ($3 == "same") same[$1]++
    else { different[$1]++; if (!($1 in first) || $2 + 0 < first[$1]) first[$1] = $2 + 0 } }
  END {
    split("offline offline_json offline_guard guard full full_json", order, " ")
    failed = 0
    for (i = 1; i <= 6; i++) {
      mode = order[i]
      line = sprintf("%-14s %6d identical, %6d different", mode, same[mode], different[mode])
      if (different[mode] > 0) { line = line sprintf(", first at corpus line %d", first[mode]); failed = 1 }
      if (!(mode in seen)) { line = line " (no run)"; failed = 1 }
      print line
    }
    exit failed
  }' "$work/results"
