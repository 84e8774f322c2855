#!/usr/bin/env bash
# glyphcoder for Windows: the cross build and its tests under Wine (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec scripts/test-windows.sh
