#!/bin/sh
# Runs the full-disk test in a tmpfs of 256 KiB mounted in a private mount namespace (a user
# namespace gives a developer's account the right to mount one), so that nothing outside sees it.
# usage: fulldisk.sh TEST_PROGRAM PARENT_FOLDER; exit 77 (skipped) where no namespace may be made.
set -eu
program=$1
dir=$(mktemp -d "$2/fulldisk.XXXXXX")
trap 'rmdir "$dir"' EXIT
if [ "$(id -u)" = 0 ]; then ns="unshare --mount"; else ns="unshare --map-root-user --mount"; fi
$ns true 2>/dev/null || { echo "skipped: no private mount namespace here"; exit 77; }
status=0
$ns sh -c 'mount -t tmpfs -o size=256k tmpfs "$1" || exit 77; FULLDISK_DIR="$1" exec "$2"' sh "$dir" "$program" || status=$?
exit $status
