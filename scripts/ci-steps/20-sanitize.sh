#!/usr/bin/env bash
# Builds everything but the desktop program with AddressSanitizer and UndefinedBehaviorSanitizer
# in a second build folder and runs its tests there: leaks of strings, arrays and objects across
# the component boundary, use after free and undefined behaviour fail the step.
# Environment: SANITIZE_BUILD_DIR (default build-asan).
set -euo pipefail
cd "$(dirname "$0")/../.."
DIR=${SANITIZE_BUILD_DIR:-build-asan}
GEN=()
[ -f "$DIR/CMakeCache.txt" ] || { command -v ninja >/dev/null && GEN=(-G Ninja); }
cmake -S . -B "$DIR" "${GEN[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBARLOG_BUILD_APP=OFF -DBARLOG_BUILD_BENCH=OFF -DBARLOG_BUILD_FUZZ=OFF -DBARLOG_SANITIZE=ON >/dev/null
cmake --build "$DIR" -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
# glibc's newlocale keeps the search path it builds from LOCPATH (used by the tests that load a
# locale generated into the build tree); that one allocation is the C library's, not ours.
SUPP=$(cd "$DIR" && pwd)/lsan.supp
printf 'leak:__argz_add_sep\nleak:__argz_create_sep\n' > "$SUPP"
export LSAN_OPTIONS=suppressions=$SUPP:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$DIR" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
echo "sanitize: clean"
