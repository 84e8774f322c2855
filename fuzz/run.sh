#!/usr/bin/env bash
# Builds the libFuzzer target with clang (address and undefined-behaviour sanitizers, coverage
# on the encoder and image libraries) and runs it for a bounded time:
#   fuzz/run.sh SECONDS [extra libFuzzer options]
# New inputs go to $FUZZ_BUILD_DIR/corpus; the committed fuzz/corpus is only read. A finding
# is written to $FUZZ_BUILD_DIR/artifacts/ and makes the script fail.
# Environment: FUZZ_BUILD_DIR (default build-fuzz), PDF417_FUZZ_DIFFERENTIAL=0 turns off the
# read-back with zxing-cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:?usage: fuzz/run.sh SECONDS [libFuzzer options]}
shift
case $SECONDS_TO_RUN in ''|*[!0-9]*) echo "SECONDS must be a whole number" >&2; exit 2;; esac
B=${FUZZ_BUILD_DIR:-build-fuzz}

command -v clang++ >/dev/null || { echo "fuzz: clang++ is needed" >&2; exit 2; }
if [ ! -f "$B/CMakeCache.txt" ]; then
    GEN=()
    command -v ninja >/dev/null && GEN=(-G Ninja)
    CC=clang CXX=clang++ cmake -S . -B "$B" "${GEN[@]}" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" \
        -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" \
        -DBARLOG_BUILD_FUZZ=ON -DBARLOG_BUILD_APP=OFF -DBARLOG_BUILD_TESTS=OFF \
        -DBARLOG_BUILD_BENCH=OFF
fi
cmake --build "$B" --target pdf417_fuzz -j"${FUZZ_BUILD_JOBS:-2}"

mkdir -p "$B/corpus" "$B/artifacts"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
echo "fuzz: running pdf417_fuzz for ${SECONDS_TO_RUN}s"
"$B/fuzz/pdf417_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=2048 -timeout=30 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$B/artifacts/" "$@" \
    "$B/corpus" fuzz/corpus
