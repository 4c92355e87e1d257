#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  libpcre2-dev libicu-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-16 libclang-rt-16-dev
  # cpack -G DEB (dpkg-shlibdeps, file) and the checks of the installed tree
  dpkg-dev file bash-completion man-db python3
  pybind11-dev python3-dev python3-pytest python3-dask python3-distributed
  parallel python3-jsonschema
)
# Sanitizer stacks need an llvm-symbolizer (clang 16's runtime asks for llvm-symbolizer-16): llvm-16
# brings it, unless some version is already there.
if ! command -v llvm-symbolizer-16 >/dev/null && ! command -v llvm-symbolizer >/dev/null; then
  PACKAGES+=(llvm-16)
fi

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} > 0)); then
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
