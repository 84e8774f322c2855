#!/usr/bin/env bash
# Builds a libFuzzer target with clang (address and undefined-behaviour sanitizers, coverage
# on the code it drives) and runs it for a bounded time:
#   fuzz/run.sh SECONDS [extra libFuzzer options]
# New inputs go to $FUZZ_BUILD_DIR/corpus (corpus-text, corpus-args, corpus-csv for the other
# targets); the committed
# starting folders are only read. A finding is written to $FUZZ_BUILD_DIR/artifacts/ and makes the
# script fail.
# Environment: FUZZ_TARGET (pdf417_fuzz, the default, text_formats_fuzz, autoinvoke_args_fuzz or
# comparison_csv_fuzz), FUZZ_BUILD_DIR
# (default build-fuzz), PDF417_FUZZ_DIFFERENTIAL=0 turns off the read-back with zxing-cpp.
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
TARGET=${FUZZ_TARGET:-pdf417_fuzz}
case $TARGET in
    pdf417_fuzz) CORPUS=$B/corpus STARTING=fuzz/corpus MAX_LEN=2048 ;;
    text_formats_fuzz) CORPUS=$B/corpus-text STARTING=fuzz/text_corpus MAX_LEN=8192 ;;
    autoinvoke_args_fuzz) CORPUS=$B/corpus-args STARTING=fuzz/args_corpus MAX_LEN=4096 ;;
    comparison_csv_fuzz) CORPUS=$B/corpus-csv STARTING=fuzz/csv_corpus MAX_LEN=8192 ;;
    *) echo "fuzz: unknown FUZZ_TARGET $TARGET" >&2; exit 2 ;;
esac
cmake --build "$B" --target "$TARGET" -j"${FUZZ_BUILD_JOBS:-2}"

mkdir -p "$CORPUS" "$B/artifacts"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
echo "fuzz: running $TARGET for ${SECONDS_TO_RUN}s"
"$B/fuzz/$TARGET" -max_total_time="$SECONDS_TO_RUN" -max_len="$MAX_LEN" -timeout=30 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$B/artifacts/" "$@" \
    "$CORPUS" "$STARTING"
