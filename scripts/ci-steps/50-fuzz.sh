#!/usr/bin/env bash
# Short fuzzing runs (clang, ASan, UBSan): the encoder with the zxing-cpp read-back, then the
# template and settings readers. FUZZ_SECONDS and FUZZ_TEXT_SECONDS override their lengths
# (default 60 and 30).
set -euo pipefail
cd "$(dirname "$0")/../.."
export FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-${BUILD_DIR:-build}-fuzz}
fuzz/run.sh "${FUZZ_SECONDS:-60}"
FUZZ_TARGET=text_formats_fuzz fuzz/run.sh "${FUZZ_TEXT_SECONDS:-30}"
