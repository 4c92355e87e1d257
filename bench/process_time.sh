#!/bin/sh
# Whole-process time of `quillstrand --offline` on a 1 KB prompt of ordinary prose, with hyperfine
# (Debian package `hyperfine`); the goal is a median of 10 ms or less. `--version` is measured
# beside it: what starting the program costs before any work.
#
#   bench/process_time.sh [BUILD_DIR] [RUNS]
set -eu
build=${1:-build}
runs=${2:-100}
program="$build/quillstrand"
[ -x "$program" ] || { echo "no $program: build the project first" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing: apt-get install -y hyperfine" >&2; exit 2; }

prompt=$(mktemp)
results=$(mktemp)
trap 'rm -f "$prompt" "$results"' EXIT
# 1,024 bytes of the benchmarks' natural prose, English and French.
printf '%s' "Could you summarise the attached quarterly report in five bullet points for the board? \
The meeting on 12 March 2024 moved to room 4B; please update the calendar invitation. \
Rédige un courriel poli pour relancer le fournisseur au sujet de la facture numéro 2087.
We need a Python function that parses ISO dates and returns the weekday as a string. \
Explique-moi la différence entre une liste chaînée et un tableau dynamique, avec un exemple. \
Our previous attempt failed because the cache was never invalidated after the deployment.
Translate the following paragraph into Spanish, keeping the technical terms in English. \
Peux-tu corriger les fautes d'orthographe de ce texte sans changer le style de l'auteur ? \
Write a short story about a lighthouse keeper who finds a message in a bottle.
List the main risks of migrating the database, ordered by likelihood and impact. \
Quelles sont les étapes pour configurer un serveur web avec HTTPS et un certificat valide ?
Give me three ideas for a team-building activity that works for remote employees." | head -c 1024 > "$prompt"

echo "prompt: $(wc -c < "$prompt") bytes" >&2
hyperfine -N --warmup 10 --runs "$runs" --export-json "$results" \
  "$program --offline -f $prompt" "$program --version" >&2
python3 - "$results" <<'PY'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    name = "--offline, 1 KB prompt" if "--offline" in r["command"] else "--version"
    print("%-24s median %6.2f ms  mean %6.2f ms  min %6.2f ms" % (name, 1000 * r["median"], 1000 * r["mean"], 1000 * r["min"]))
PY
