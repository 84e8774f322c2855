#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test:
#   the CTest suite (encoder, component, report engine, Barlog against a real SQLite file and a
#   real Firebird server on 127.0.0.1), then the extra steps in scripts/ci-steps/ in name order
#   (sanitizer build, a short fuzzing run, ...).
# Environment: SKIP_DEPS=1 skips the package install; BUILD_DIR (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
export BUILD_DIR=${BUILD_DIR:-build}

[ "${SKIP_DEPS:-0}" = 1 ] || scripts/install-deps.sh
scripts/build.sh -DCMAKE_BUILD_TYPE=RelWithDebInfo

# GUI tests run without a display unless a test starts its own Xvfb.
export QT_QPA_PLATFORM=offscreen

# A private Firebird server for the network-mode tests; stopped again on every exit path.
if [ -x scripts/firebird-server.sh ]; then
    export FB_TEST_DIR=$ROOT/$BUILD_DIR/fbtest
    export FB_PORT=${FB_PORT:-3055}
    scripts/firebird-server.sh start
    trap 'scripts/firebird-server.sh stop || true' EXIT
    export BARLOG_TEST_FB_HOST=127.0.0.1/$FB_PORT
    export BARLOG_TEST_FB_DIR=$FB_TEST_DIR/db
    export BARLOG_TEST_FB_USER=${FB_USER:-SYSDBA}
    export BARLOG_TEST_FB_PASSWORD=${FB_PASSWORD:-masterkey}
fi

(cd "$BUILD_DIR" && ctest --output-on-failure -j"$(nproc)" --timeout 600)

for step in scripts/ci-steps/*.sh; do
    [ -x "$step" ] || continue
    echo "== $step"
    "$step"
done
echo "test: all passed"
