#!/usr/bin/env bash
# The tree keeps the one layout of .clang-format.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/check-format.sh
echo "format: clean"
