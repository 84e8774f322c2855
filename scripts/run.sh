#!/usr/bin/env bash
# Installs what is needed, builds, sets up the program folder (component registration, font,
# empty local database, report templates) and starts Barlog in local (SQLite) mode.
# Environment: SKIP_DEPS=1 skips the package install; BUILD_DIR (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
export BUILD_DIR=${BUILD_DIR:-build}
[ "${SKIP_DEPS:-0}" = 1 ] || scripts/install-deps.sh
scripts/build.sh -DCMAKE_BUILD_TYPE=RelWithDebInfo
BIN=$PWD/$BUILD_DIR/bin
[ -x scripts/setup-appfolder.sh ] && scripts/setup-appfolder.sh "$BIN"
if [ -x "$BIN/Barlog" ]; then
    exec "$BIN/Barlog"
fi
# Until the desktop program is built, the encoder's tool stands in for it.
exec "$BIN/pdf417enc" "${@:-PDF417}"
