#!/usr/bin/env bash
# Cross-builds glyphcoder for Windows with mingw-w64: glyphcoder.dll, pdf417enc.exe and the test
# client, for 32-bit Windows into BUILD_DIR/windows/win32 and for 64-bit Windows into
# BUILD_DIR/windows/win64 (BUILD_DIR defaults to build/). Extra arguments go to both CMake
# configurations. Needs the Debian packages mingw-w64, mingw-w64-tools (widl) and wine (for
# stdole2.tlb); scripts/install-deps.sh installs them.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
for target in i686:win32 x86_64:win64; do
  arch=${target%%:*}
  dir=$BUILD_DIR/windows/${target##*:}
  GEN=()
  [ -f "$dir/CMakeCache.txt" ] || { command -v ninja >/dev/null && GEN=(-G Ninja); }
  LAUNCHER=()
  command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S windows -B "$dir" "${GEN[@]}" "${LAUNCHER[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-$arch.cmake" "$@"
  cmake --build "$dir" -j"$(nproc)"
done
