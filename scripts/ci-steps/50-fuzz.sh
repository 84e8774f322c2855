#!/usr/bin/env bash
# A short fuzzing run of the encoder with the zxing-cpp read-back (clang, ASan, UBSan).
# FUZZ_SECONDS overrides the length (default 60).
set -euo pipefail
cd "$(dirname "$0")/../.."
export FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-${BUILD_DIR:-build}-fuzz}
exec fuzz/run.sh "${FUZZ_SECONDS:-60}"
