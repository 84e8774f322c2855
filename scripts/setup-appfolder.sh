#!/usr/bin/env bash
# Prepares a program folder (the build's bin/ or an install prefix's bin/) for a first start:
# runs every step in scripts/setup.d/ in name order with the folder as its argument
# (empty local database, component registration, font, templates, ...). Idempotent.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=$(realpath -m -- "${1:?usage: setup-appfolder.sh PROGRAM_FOLDER}")
[ -d "$BIN" ] || { echo "setup-appfolder: $BIN is not a folder" >&2; exit 1; }
for step in "$HERE"/setup.d/*.sh; do
    [ -x "$step" ] || continue
    "$step" "$BIN"
done
