#!/usr/bin/env bash
# The Debian package as a user meets it: builds it from the build folder, checks it with lintian,
# unpacks it into a throw-away root and runs its maintainer scripts against that root (DPKG_ROOT),
# then, as a user with no class registry of their own, runs pdf417enc, a component call through
# autoinvoke and Barlog itself (on a private Xvfb, driven by typed keys as a scanner types),
# which must create its database in the user's data folder and store one capture. Removing the
# package must take the machine-wide registration away and leave the user's database alone.
# Nothing outside the throw-away root and the build folder is touched, whoever runs it.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=$(cd "${BUILD_DIR:-build}" && pwd)
WORK=$(mktemp -d "$BUILD/package-test.XXXXXX")
XVFB_PID= BARLOG_PID=
cleanup() {
    [ -z "$BARLOG_PID" ] || kill "$BARLOG_PID" 2>/dev/null || true
    [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "package: FAIL: $*" >&2; exit 1; }

# -- Build and check -------------------------------------------------------------------------------
rm -f "$BUILD"/barlog_*.deb
(cd "$BUILD" && cpack -G DEB >"$WORK/cpack.log" 2>&1) || { cat "$WORK/cpack.log" >&2; fail "cpack"; }
DEB=$(ls "$BUILD"/barlog_*.deb)
echo "package: built $DEB"
dpkg-deb -f "$DEB" Depends
lintian --fail-on error "$DEB" || fail "lintian reports errors"

# -- Install into a throw-away root ----------------------------------------------------------------
ROOT=$WORK/root
dpkg-deb -x "$DEB" "$ROOT"
dpkg-deb -e "$DEB" "$ROOT/DEBIAN"
# The maintainer scripts run as root; a developer's account gets that inside a user namespace.
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else unshare --map-root-user "$@"; fi; }
maintscript() { as_root env DPKG_ROOT="$ROOT" DPKG_MAINTSCRIPT_PACKAGE=barlog "$ROOT/DEBIAN/$1" "${@:2}"; }
MACHINE_REG=$ROOT/etc/xdg/barlog/automation.reg
# A registry that anyone could write, with a class planted in it: installing must not make it one
# that every user trusts.
mkdir -p "$(dirname "$MACHINE_REG")"
printf '[Evil.Class\\CLSID]\n@="{43659730-405A-4D14-B63F-67D850B57B13}"\n' >"$MACHINE_REG"
chmod 0666 "$MACHINE_REG"
maintscript postinst configure 2>"$WORK/postinst.err" || { cat "$WORK/postinst.err" >&2; fail "postinst"; }
grep -q 'replaced by a clean file' "$WORK/postinst.err" || { cat "$WORK/postinst.err" >&2; fail "postinst did not say it replaced the registry"; }
grep -q '^\[AddIn.PDF417\\CLSID\]' "$MACHINE_REG" || fail "postinst did not register the component machine-wide"
! grep -q 'Evil.Class' "$MACHINE_REG" || fail "postinst kept a class planted in a registry anyone could write"

# -- Use it as a user ----------------------------------------------------------------------------
U=$WORK/home
mkdir -p "$U"
cat >"$WORK/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>$ROOT/usr/share/fonts</dir>
  <cachedir>$WORK/fontcache</cachedir>
</fontconfig>
CONF
as_user() {
    env -u BARLOG_AUTOMATION_REGISTRY HOME="$U" XDG_CONFIG_HOME="$U/.config" XDG_DATA_HOME="$U/.local/share" \
        XDG_CONFIG_DIRS="$ROOT/etc/xdg" FONTCONFIG_FILE="$WORK/fonts.conf" "$@"
}

expected=$("$BUILD/bin/pdf417enc" "PDF417")
[ "$(as_user "$ROOT/usr/bin/pdf417enc" "PDF417")" = "$expected" ] || fail "pdf417enc on the PATH"

first_row=$("$BUILD/bin/pdf417enc" 12345 | head -n 1 | tr -d '\r')
out=$(cd "$U" && as_user "$ROOT/usr/lib/barlog/autoinvoke" Addin.PDF417 ILanguageExtender_CallAsFunc \
    i1:0 'bstr&:' 'array&:[bstr:  12345  ,i1:-1,i1:5]') || { echo "$out" >&2; fail "autoinvoke"; }
grep -qF "arg 2 (bstr&) = bstr \"$first_row" <<<"$out" || { echo "$out" >&2; fail "component call"; }
[ ! -e "$U/.config/barlog/automation.reg" ] || fail "the call wrote a per-user registry"
status=0; (cd "$U" && as_user "$ROOT/usr/lib/barlog/autoinvoke" Evil.Class '#0') >/dev/null 2>&1 || status=$?
[ "$status" = 3 ] || fail "the planted class can be created (autoinvoke status $status)"

Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$WORK/display")
(cd "$U" && as_user env QT_QPA_PLATFORM=xcb "$ROOT/usr/bin/barlog") >"$WORK/barlog.log" 2>&1 &
BARLOG_PID=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Barlog$' | head -n 1) || fail "no Barlog window"
xdotool windowfocus --sync "$window"
# A keyboard-emulating scanner: each read ends with Enter.
xdotool type --delay 20 "package test"; xdotool key Return
xdotool type --delay 20 "4600439931256"; xdotool key Return
xdotool type --delay 20 "0104600439931256215Kj8fG"; xdotool key Return
DB=$U/.local/share/barlog/barlog.db
rows=0
for _ in $(seq 300); do
    rows=$(sqlite3 -readonly "$DB" "select count(*) from tmarka_a where length(fmarka_image) > 0" 2>/dev/null || echo 0)
    [ "$rows" = 1 ] && break
    sleep 0.2
done
kill "$BARLOG_PID"; wait "$BARLOG_PID" 2>/dev/null || true; BARLOG_PID=
[ "$rows" = 1 ] || { cat "$WORK/barlog.log" >&2; fail "Barlog stored no capture in $DB"; }
[ "$(sqlite3 -readonly "$DB" "select fmarka, fshkod, trim(fdescr) from tmarka_a")" = \
  "0104600439931256215Kj8fG|4600439931256|package test" ] || fail "the stored record"
[ ! -e "$ROOT/usr/lib/barlog/barlog.db" ] || fail "Barlog wrote into the program folder"

# -- Remove it -----------------------------------------------------------------------------------
maintscript prerm remove
dpkg-deb --fsys-tarfile "$DEB" | tar -t | sed 's|^\./||' | sort -r | while read -r f; do
    p=$ROOT/${f%/}
    if [ -d "$p" ] && [ ! -L "$p" ]; then rmdir "$p" 2>/dev/null || true; else rm -f "$p"; fi
done
maintscript postrm remove
[ ! -e "$MACHINE_REG" ] || ! grep -q 'PDF417' "$MACHINE_REG" || fail "the machine-wide registration is still there"
[ "$(sqlite3 -readonly "$DB" "select count(*) from tmarka_a")" = 1 ] || fail "removal touched the user's database"
echo "package: installed, used and removed"
