#!/usr/bin/env bash
# Short fuzzing runs (clang, ASan, UBSan): the encoder with the zxing-cpp read-back, then the
# template and settings readers, autoinvoke's argument parser and the comparison's CSV writer.
#
# CI runs a fixed number of inputs from a fixed start of libFuzzer's random choices, so that a
# run gives the same verdict on every machine and a commit fails only for what it changed;
# open-ended exploration is `fuzz/run.sh SECONDS` by hand. FUZZ_RUNS / FUZZ_TEXT_RUNS /
# FUZZ_ARGS_RUNS / FUZZ_CSV_RUNS (default 40000, 100000, 100000 and 10000) and FUZZ_START change
# that; the time limit only stops a machine far slower than expected.
set -euo pipefail
cd "$(dirname "$0")/../.."
export FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-${BUILD_DIR:-build}-fuzz}
START=(-seed="${FUZZ_START:-1}")
fuzz/run.sh 600 "${START[@]}" -runs="${FUZZ_RUNS:-40000}"
FUZZ_TARGET=text_formats_fuzz fuzz/run.sh 600 "${START[@]}" -runs="${FUZZ_TEXT_RUNS:-100000}"
FUZZ_TARGET=autoinvoke_args_fuzz fuzz/run.sh 600 "${START[@]}" -runs="${FUZZ_ARGS_RUNS:-100000}"
FUZZ_TARGET=comparison_csv_fuzz fuzz/run.sh 600 "${START[@]}" -runs="${FUZZ_CSV_RUNS:-10000}"
