#!/usr/bin/env bash
# Per-process speed: pdf417enc against the zint command line on the shared inputs, with
# hyperfine. Both read the input file as raw bytes and encode it at the same error-correction
# level and column count (the ones pdf417enc settles on for the application's call), once to
# standard output (pdf417enc's code string, zint's module dump) and once to a PNG picture.
# A process is mostly start-up at these sizes, so this measures loading as much as encoding.
#
#   scripts/bench-cli.sh [hyperfine options...]      e.g. --runs 500
# BUILD_DIR (default build/) holds bin/pdf417enc; build it with -DCMAKE_BUILD_TYPE=Release.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
TOOL=$BUILD_DIR/bin/pdf417enc
DATA=bench/data
for need in hyperfine zint "$TOOL"; do
    command -v "$need" >/dev/null || { echo "bench-cli: $need not found" >&2; exit 1; }
done
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

for input in input_b.txt input_c_cp1251.bin; do
    file=$DATA/$input
    # The level and columns pdf417enc chooses for the application's call (automatic level, 5
    # columns); zint is given the same, since its own automatic choice can differ.
    # The error-correction codewords are all those behind the data region, whose length the
    # first codeword gives: 2^(level+1) of them.
    level=$("$TOOL" --bytes "$file" --codewords --columns 5 |
            awk '{ ec = NF - $1; l = 0; while (2 ^ (l + 1) < ec) l++; print l }')
    echo "== $input ($(wc -c <"$file") bytes): level $level, 5 columns, for both"
    hyperfine -N --warmup 20 --style basic "$@" \
        -n "pdf417enc code string" "$TOOL --bytes $file --level $level --columns 5" \
        -n "zint module dump" "zint -b PDF417 --binary --secure=$level --cols=5 -i $file --dump"
    hyperfine -N --warmup 20 --style basic "$@" \
        -n "pdf417enc PNG" "$TOOL --bytes $file --level $level --columns 5 --png $OUT/ours.png" \
        -n "zint PNG" "zint -b PDF417 --binary --secure=$level --cols=5 -i $file -o $OUT/zint.png"
done
