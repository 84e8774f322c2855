#!/usr/bin/env bash
# Registers the encoding component of a program folder in the per-user class registry (or the
# file named by BARLOG_AUTOMATION_REGISTRY), so that Barlog can create "Addin.PDF417".
# Registering again replaces the earlier entries, so the step can run any number of times.
set -euo pipefail
BIN=${1:?usage: 20-register-component.sh PROGRAM_FOLDER}
for f in "$BIN/regsvr" "$BIN/libglyphcoder.so"; do
    [ -e "$f" ] || { echo "register-component: $f is missing (build the project first)" >&2; exit 1; }
done
"$BIN/regsvr" -s "$BIN/libglyphcoder.so"
echo "register-component: AddIn.PDF417 registered from $BIN/libglyphcoder.so"
