#!/usr/bin/env bash
# Builds the Debian package with cpack and reads it back: its control fields, its dependencies
# (those of the libraries the installed files link), its file list, and a program run from it.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/checks.sh"
start_test deb "$@"

cpack="$(dirname "$opt_cmake")/cpack"
if ! (cd "$work" && "$cpack" -G DEB --config "$opt_build/CPackConfig.cmake" -B "$work/out-deb") \
  >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack -G DEB" >&2
  exit 1
fi
debs=("$work"/out-deb/quillstrand_"$opt_version"_*.deb)
if [ ! -f "${debs[0]}" ]; then
  ls -l "$work/out-deb" >&2
  echo "FAIL: no quillstrand_${opt_version}_*.deb" >&2
  exit 1
fi
deb="${debs[0]}"
pass "cpack built $(basename "$deb")"

dpkg-deb -I "$deb" >"$work/info"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillstrand ] && pass "Package: quillstrand" || fail "Package: $(field Package)"
[ "$(field Version)" = "$opt_version" ] && pass "Version: $opt_version" || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] && pass "Architecture: $(field Architecture)" ||
  fail "Architecture: $(field Architecture)"
for name in Maintainer Section Description; do
  [ -n "$(field "$name")" ] && pass "$name: $(field "$name" | head -n 1)" || fail "no $name field"
done

# Expected dependencies: the program always needs the C library; the shared library brings PCRE2,
# ICU and the C++ runtime; the Python module the interpreter.
depends="$(field Depends)"
echo "Depends: $depends"
expected=(libc6)
if [ "$opt_library" = 1 ]; then expected+=(libpcre2-8-0 "libicu[0-9]+" libstdc\\+\\+6 libgcc-s1); fi
if [ "$opt_pymodule" = 1 ]; then expected+=(python3); fi
for package in "${expected[@]}"; do
  if grep -qE "(^|, )$package( \\(|,|$)" <<<"$depends"; then pass "depends on $package"
  else fail "Depends lacks $package"; fi
done
# Every dependency must be a package this system knows (no build-tree or misspelled name).
while read -r package; do
  if apt-cache show "$package" >/dev/null 2>&1 || dpkg-query -W "$package" >/dev/null 2>&1; then :
  else fail "Depends names unknown package $package"; fi
done < <(tr ',|' '\n\n' <<<"$depends" | sed -E 's/\(.*\)//; s/^ *//; s/ *$//' | grep -v '^$')

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
expect_listed() {
  if grep -qxE "$1" "$work/files"; then pass "package holds $1"; else fail "package lacks $1"; fi
}
expect_listed "/usr/$opt_bindir/quillstrand"
expect_listed "/usr/$opt_mandir/man1/quillstrand\\.1(\\.gz)?"
expect_listed "/usr/$opt_datadir/bash-completion/completions/quillstrand"
if [ "$opt_scan" = 1 ]; then
  expect_listed "/usr/$opt_bindir/quillstrand-scan"
  expect_listed "/usr/$opt_mandir/man1/quillstrand-scan\\.1(\\.gz)?"
  expect_listed "/usr/$opt_datadir/bash-completion/completions/quillstrand-scan"
fi
if [ "$opt_library" = 1 ]; then
  expect_listed "/usr/$opt_includedir/quillstrand\\.h"
  expect_listed "/usr/$opt_libdir/libquillstrand\\.so\\.0(\\..*)?"
  expect_listed "/usr/$opt_libdir/pkgconfig/quillstrand\\.pc"
  expect_listed "/usr/$opt_libdir/cmake/quillstrand/quillstrandConfig\\.cmake"
fi
if [ "$opt_pymodule" = 1 ]; then
  expect_listed "/usr/$opt_pythondir/quillstrand/__init__\\.py"
  expect_listed "/usr/$opt_pythondir/quillstrand/_native\\..*so"
fi
# Nothing outside /usr, and nothing of the build machine.
outside="$(grep -vE '^/(usr(/.*)?)?$' "$work/files")"
[ -z "$outside" ] && pass "every file under /usr" || fail "files outside /usr: $outside"

# Unpacked anywhere, the program runs from the package's own files.
dpkg-deb -x "$deb" "$work/root"
expect_status 0 "packaged quillstrand --version" "$work/root/usr/$opt_bindir/quillstrand" --version
expect_output "quillstrand $opt_version" "packaged quillstrand prints its version"
check_no_build_paths "$work/root"
finish
