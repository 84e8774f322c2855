#!/usr/bin/env bash
# Configures and builds the project into BUILD_DIR (default build/).
# Extra CMake arguments are passed on: scripts/build.sh -DBARLOG_SANITIZE=ON
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# Let ccache reuse objects between clones and build folders of the same sources.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
GEN=()
[ -f "$BUILD_DIR/CMakeCache.txt" ] || { command -v ninja >/dev/null && GEN=(-G Ninja); }
cmake -S . -B "$BUILD_DIR" "${GEN[@]}" "$@"
cmake --build "$BUILD_DIR" -j"$(nproc)"
