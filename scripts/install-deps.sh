#!/usr/bin/env bash
# Installs, without questions, the Debian packages that building, running and testing need.
# Usage: scripts/install-deps.sh        (as root, or with sudo available)
# Environment: SKIP_UPDATE=1 skips apt-get update; EXTRA_PKGS="..." adds packages.
set -euo pipefail

SUDO=
if [ "$(id -u)" != 0 ]; then
    command -v sudo >/dev/null || { echo "install-deps: needs root or sudo" >&2; exit 1; }
    SUDO=sudo
fi

PKGS=(
    build-essential cmake pkg-config ninja-build ccache git
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-ibase libqt6svg6 qt6-translations-l10n
    qt6-charts-dev qt6-svg-dev libqt6opengl6-dev
    libsqlite3-dev sqlite3
    firebird3.0-server firebird3.0-utils libfbclient2 firebird-dev
    libx11-dev libxtst-dev x11-xkb-utils
    python3 python3-fonttools fontconfig fonts-dejavu-core fonts-freefont-ttf
    libpng-dev zlib1g-dev liblz4-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libzxing-dev libzint-dev zint hyperfine
    clang libclang-rt-14-dev clang-format
    xvfb xauth imagemagick poppler-utils
    lintian xdotool
    mingw-w64 mingw-w64-tools wine wine64 wine32:i386 wixl msitools
)
# shellcheck disable=SC2206
EXTRA=(${EXTRA_PKGS:-})

export DEBIAN_FRONTEND=noninteractive
# The Debian Firebird package asks for a SYSDBA password; answer it up front. The project's own
# test server keeps its own user database and does not use this one.
echo "firebird3.0-server shared/firebird/sysdba_password/first_install password masterkey" \
    | $SUDO debconf-set-selections 2>/dev/null || true
echo "firebird3.0-server shared/firebird/enabled boolean false" \
    | $SUDO debconf-set-selections 2>/dev/null || true

# wine32 (Wine's 32-bit loader, for the 32-bit glyphcoder.dll) comes from the i386 architecture.
if [ "$(dpkg --print-architecture)" = amd64 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
    SKIP_UPDATE=0
fi

APT=($SUDO apt-get -q -y -o Dpkg::Use-Pty=0 -o DPkg::Lock::Timeout=300 --no-install-recommends)
t0=$SECONDS
if [ "${SKIP_UPDATE:-0}" != 1 ]; then
    $SUDO apt-get -q update >/dev/null
fi
# A fresh private log: a fixed name in a shared folder could be planted as a symlink.
LOG=$(mktemp -t barlog-install-deps.XXXXXX.log)
"${APT[@]}" install "${PKGS[@]}" "${EXTRA[@]}" >"$LOG" 2>&1 || {
    tail -n 30 "$LOG" >&2
    echo "install-deps: apt-get install failed (log: $LOG)" >&2
    exit 1
}
rm -f "$LOG"
# Debian starts its own Firebird service on install where it can; the project runs a private
# server on its own port, so the system one is left as it is.
echo "install-deps: ok in $((SECONDS - t0)) s"
