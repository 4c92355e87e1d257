# Helpers shared by the install and package tests; sourced, never run.
# Arguments come as key=value pairs from tests/install/CMakeLists.txt.

failures=0

parse_args() {
  local arg
  for arg in "$@"; do
    case "$arg" in
      build=* | source=* | cmake=* | generator=* | cc=* | python=* | version=* | bindir=* | \
        libdir=* | includedir=* | mandir=* | datadir=* | pythondir=* | library=* | pymodule=* | scan=*)
        printf -v "opt_${arg%%=*}" '%s' "${arg#*=}" ;;
      *) echo "unknown argument: $arg" >&2; exit 2 ;;
    esac
  done
}

# Reads the key=value arguments and makes the test's scratch folder $work, removed on exit.
start_test() {
  local name="$1"
  shift
  parse_args "$@"
  work="$(mktemp -d "${TMPDIR:-/tmp}/quillstrand-$name.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
}

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

pass() { echo "ok: $*"; }

expect_file() {
  if [ -f "$1" ]; then pass "$1"; else fail "missing $1"; fi
}

# Runs a command, shows its output, and checks its exit status.
expect_status() {
  local want="$1" what="$2" status=0
  shift 2
  "$@" >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" -eq "$want" ]; then
    pass "$what (status $status)"
  else
    fail "$what: status $status, expected $want"
    sed 's/^/  stdout: /' "$work/out" >&2
    sed 's/^/  stderr: /' "$work/err" >&2
  fi
}

expect_output() {
  local want="$1" what="$2"
  if [ "$(cat "$work/out")" = "$want" ]; then
    pass "$what"
  else
    fail "$what: got '$(cat "$work/out")', expected '$want'"
  fi
}

expect_in_output() {
  local needle="$1" what="$2"
  if grep -qF -- "$needle" "$work/out"; then pass "$what"; else fail "$what: '$needle' not in the output"; fi
}

# The options a program's --help lists, one per line (short and long forms): the option column of
# the indented lines that open with a dash, up to the gap before the description.
options_of_help() {
  grep -E '^[[:space:]]+-' | sed -E 's/^[[:space:]]+//; s/  .*//' |
    grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[ ,]//' | sort -u
}

# What the bash completion script $1 proposes for the command line $2 (the last word completed),
# with the bash-completion framework loaded first when $completion_base names it.
completion_base=""
complete_words() {
  bash -c '
    if [ -n "$3" ]; then source "$3" || exit 1; fi
    source "$1" || exit 1
    read -ra COMP_WORDS <<<"$2"
    if [[ "$2" == *" " ]]; then COMP_WORDS+=(""); fi
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$2"
    COMP_POINT=${#2}
    COMPREPLY=()
    "$(complete -p "${COMP_WORDS[0]}" | sed -E "s/.*-F ([^ ]+).*/\\1/")"
    printf "%s\n" "${COMPREPLY[@]}"
  ' complete_words "$1" "$2" "$completion_base"
}

# Every option of the help text is proposed by the completion and described in the manual page.
check_options_documented() {
  local program="$1" completion="$2" manpage="$3" option missing_completion="" missing_man=""
  local proposed
  proposed="$(complete_words "$completion" "$(basename "$program") -")"
  while read -r option; do
    grep -qxF -- "$option" <<<"$proposed" || missing_completion+=" $option"
    grep -qF -- "$(sed 's/-/\\-/g' <<<"$option")" "$manpage" || missing_man+=" $option"
  done < <("$program" --help | options_of_help)
  if [ -z "$missing_completion" ]; then pass "completion offers every option of $program --help"
  else fail "completion of $program lacks:$missing_completion"; fi
  if [ -z "$missing_man" ]; then pass "manual page describes every option of $program --help"
  else fail "manual page $manpage lacks:$missing_man"; fi
}

# The page renders without a groff or man warning, and its header names the package's version.
check_manpage() {
  local manpage="$1" version_line="$2" warnings
  warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manpage" 2>&1 >/dev/null)"
  if [ -z "$warnings" ]; then pass "$manpage renders cleanly"; else fail "$manpage: $warnings"; fi
  if grep -E '^\.TH ' "$manpage" | grep -qF "\"$version_line\""; then pass "$manpage names $version_line"
  else fail "$manpage: .TH does not name \"$version_line\""; fi
}

# No installed ELF file may keep a search path into the build tree.
check_no_build_paths() {
  local file leaked=""
  while IFS= read -r -d '' file; do
    if head -c 4 "$file" | grep -q 'ELF' && readelf -d "$file" 2>/dev/null | grep -E 'R(UN)?PATH' |
      grep -qF "$opt_build"; then
      leaked+=" $file"
    fi
  done < <(find "$1" -type f -print0)
  if [ -z "$leaked" ]; then pass "no RPATH into the build tree"; else fail "RPATH into the build tree:$leaked"; fi
}

finish() {
  if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
