#!/usr/bin/env bash
# JSONL in, JSONL out: the corpus fanned out over several processes with GNU parallel --pipe
# --keep-order gives the same records as one process. Records with ids: a process numbers the
# lines of its own block, so ids, not line numbers, name the records across processes.
# Usage: parallel_pipe.sh SCANNER CORPUS [LINES]    (LINES: only the corpus's first LINES records)
set -euo pipefail
scanner="$1"
source_corpus="$2"
lines_wanted="${3:-}"
if ! command -v parallel >/dev/null; then echo "SKIP: GNU parallel absent"; exit 77; fi
if [ ! -f "$source_corpus" ]; then echo "SKIP: corpus absent : $source_corpus"; exit 77; fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
corpus="$source_corpus"
if [ -n "$lines_wanted" ]; then
  corpus="$work/corpus.jsonl"
  head -n "$lines_wanted" "$source_corpus" >"$corpus"
fi
# Every record but the source member (its line numbers count from each block's start).
strip_source() { python3 -c '
import json, sys
for line in sys.stdin:
    record = json.loads(line)
    del record["source"]
    print(json.dumps(record, ensure_ascii=False, sort_keys=True))'; }

"$scanner" --jsonl --quiet --jobs 1 "$corpus" >"$work/one.jsonl" || test $? -ne 2
parallel --will-cite --pipe --keep-order --block 200k -j 3 "$scanner" --jsonl --quiet --jobs 1 \
  <"$corpus" >"$work/many.jsonl" || true
one=$(wc -l <"$work/one.jsonl")
many=$(wc -l <"$work/many.jsonl")
lines=$(wc -l <"$corpus")
if [ "$one" -ne "$lines" ] || [ "$many" -ne "$lines" ]; then
  echo "FAIL: $lines lines in, $one records from one process, $many from parallel"; exit 1
fi
if ! cmp -s <(strip_source <"$work/one.jsonl") <(strip_source <"$work/many.jsonl"); then
  echo "FAIL: records differ"; diff <(strip_source <"$work/one.jsonl") <(strip_source <"$work/many.jsonl") | head -5
  exit 1
fi
blocks=$(python3 -c '
import json, sys
print(sum(1 for line in open(sys.argv[1]) if json.loads(line)["source"]["line"] == 1))' "$work/many.jsonl")
if [ "$blocks" -lt 3 ]; then echo "FAIL: only $blocks block(s): the input was not spread"; exit 1; fi
echo "OK: $lines records, $blocks blocks"
