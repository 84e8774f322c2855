#!/usr/bin/env bash
# Cross-builds glyphcoder for Windows with mingw-w64: glyphcoder.dll, pdf417enc.exe and the test
# client, for 32-bit Windows into BUILD_DIR/windows/win32 and for 64-bit Windows into
# BUILD_DIR/windows/win64 (BUILD_DIR defaults to build/); then the packages into
# BUILD_DIR/windows/package: glyphcoder-VERSION-x64.msi, glyphcoder-VERSION-x86.msi and
# glyphcoder-VERSION-windows.zip, with the font, the README, docs/windows.md and examples/
# (windows/installer/make_packages.py). VERSION is the project's version. Extra arguments go to
# both CMake configurations. Needs the Debian packages mingw-w64, mingw-w64-tools (widl), wine
# (for stdole2.tlb), wixl and msitools (the installer) and python3-fonttools (the font);
# scripts/install-deps.sh installs them.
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

VERSION=$(sed -n 's/^project(barlog VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$VERSION" ] || { echo "build-windows: no project version in CMakeLists.txt" >&2; exit 1; }
command -v wixl >/dev/null && command -v msibuild >/dev/null ||
    { echo "build-windows: wixl and msibuild are missing (Debian packages wixl, msitools)" >&2; exit 1; }
PACKAGE=$BUILD_DIR/windows/package
mkdir -p "$PACKAGE"
# The font generator wants the distribution's fontTools, which a Python of one's own may lack.
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON=python3
"$PYTHON" fonts/make_code_pdf417.py "$PACKAGE/CodePDF417.ttf"
python3 windows/installer/make_packages.py --root . --win32 "$BUILD_DIR/windows/win32" \
    --win64 "$BUILD_DIR/windows/win64" --font "$PACKAGE/CodePDF417.ttf" --version "$VERSION" \
    --out "$PACKAGE"
