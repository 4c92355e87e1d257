# Sourced by the build scripts (after they set `root`). With ccache installed, compiles go through
# it, keyed on paths relative to the checkout, so that a fresh clone in another folder reuses what
# an earlier build on the same machine compiled; without it, nothing changes.
compiler_cache_args=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
  compiler_cache_args=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
