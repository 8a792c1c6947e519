# Sourced by the build scripts: sets `launcher` to the CMake arguments that put
# ccache in front of the compiler where it is installed, so that a rebuild in a
# second clone or worktree costs little.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
