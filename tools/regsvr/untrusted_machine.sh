#!/usr/bin/env bash
# A machine-wide registry that another user could have written must not become trusted by a
# registration for every user (what the package's postinst runs). Each row plants a class
# "Evil.Class" and runs `regsvr --system`; afterwards no user may be able to create that class:
#   - a file of mode 0666, a file of another user, a link in the file's place: replaced by a
#     clean file with only the registration, and a warning says so;
#   - a folder of mode 0777 above a root-owned 0644 file: refused, and readers ignore the file.
# usage: untrusted_machine.sh REGSVR AUTOINVOKE LIBRARY [WORK_PARENT]
# A developer's account is root inside a user namespace for the regsvr step; a file of another
# user can be made only by the real root, so that row is skipped otherwise.
set -euo pipefail
REGSVR=$1 AUTOINVOKE=$2 LIB=$3
WORK=$(mktemp -d "${4:-${TMPDIR:-/tmp}}/untrusted-machine.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else unshare --map-root-user "$@"; fi; }

CLSID='{43659730-405A-4D14-B63F-67D850B57B13}'
planted() {
    printf '[Evil.Class\\CLSID]\n@="%s"\n[CLSID\\%s\\InprocServer32]\n@="%s"\n' "$CLSID" "$CLSID" "$LIB"
}

# Runs regsvr --system over the machine folder $1/etc/xdg; leaves its output in $1/regsvr.out.
register() {
    as_root env -u BARLOG_AUTOMATION_REGISTRY XDG_CONFIG_DIRS="$1/etc/xdg" "$REGSVR" --system "$LIB" \
        >"$1/regsvr.out" 2>&1
}
# The exit status of autoinvoke creating PROGID as a user with no registry of their own.
create() {
    local status=0
    env -u BARLOG_AUTOMATION_REGISTRY HOME="$1/home" XDG_CONFIG_HOME="$1/home/.config" \
        XDG_CONFIG_DIRS="$1/etc/xdg" "$AUTOINVOKE" "$2" '#0' >"$1/autoinvoke.out" 2>&1 || status=$?
    echo "$status"
}
# 3: the class was not created.
not_creatable() { [ "$(create "$1" "$2")" = 3 ] || { cat "$1/autoinvoke.out" >&2; fail "$3: $2 can be created"; }; }
creatable() { [ "$(create "$1" "$2")" != 3 ] || { cat "$1/autoinvoke.out" >&2; fail "$3: $2 cannot be created"; }; }

row() {
    local name=$1 R=$WORK/$1
    mkdir -p "$R/etc/xdg/barlog" "$R/home"
    chmod 0755 "$R" "$R/etc" "$R/etc/xdg" "$R/etc/xdg/barlog"
    echo "$R"
}

# -- A file that is replaced ----------------------------------------------------------------------
check_replaced() {
    local R=$1 what=$2
    register "$R" || { cat "$R/regsvr.out" >&2; fail "$what: regsvr --system failed"; }
    grep -q "warning: .*replaced by a clean file" "$R/regsvr.out" || { cat "$R/regsvr.out" >&2; fail "$what: no warning"; }
    local reg=$R/etc/xdg/barlog/automation.reg
    [ -f "$reg" ] && [ ! -L "$reg" ] || fail "$what: the registry is not a plain file"
    [ "$(stat -c %a "$reg")" = 644 ] || fail "$what: mode $(stat -c %a "$reg")"
    ! grep -qi 'Evil.Class' "$reg" || fail "$what: the planted class was carried over"
    not_creatable "$R" Evil.Class "$what"
    creatable "$R" AddIn.PDF417 "$what"
}

R=$(row mode0666)
planted >"$R/etc/xdg/barlog/automation.reg"
chmod 0666 "$R/etc/xdg/barlog/automation.reg"
check_replaced "$R" "a 0666 file"

R=$(row link)
planted >"$R/home/mine.reg"
ln -s "$R/home/mine.reg" "$R/etc/xdg/barlog/automation.reg"
check_replaced "$R" "a link"
grep -q 'Evil.Class' "$R/home/mine.reg" || fail "a link: its target was changed"

if [ "$(id -u)" = 0 ]; then
    R=$(row foreign)
    planted >"$R/etc/xdg/barlog/automation.reg"
    chown 65534:65534 "$R/etc/xdg/barlog/automation.reg"
    chmod 0644 "$R/etc/xdg/barlog/automation.reg"
    check_replaced "$R" "a file of another user"
else
    echo "skipped: a file of another user needs the real root"
fi

# -- A folder that anyone may change --------------------------------------------------------------
R=$(row folder0777)
planted >"$R/etc/xdg/barlog/automation.reg"
chmod 0644 "$R/etc/xdg/barlog/automation.reg"
chmod 0777 "$R/etc/xdg/barlog"
if register "$R"; then cat "$R/regsvr.out" >&2; fail "a 0777 folder: regsvr --system wrote into it"; fi
grep -q "is not written: .*the folder $R/etc/xdg/barlog has mode 0777.*chmod go-w" "$R/regsvr.out" ||
    { cat "$R/regsvr.out" >&2; fail "a 0777 folder: the message"; }
grep -q 'Evil.Class' "$R/etc/xdg/barlog/automation.reg" || fail "a 0777 folder: the file was changed"
not_creatable "$R" Evil.Class "a 0777 folder"
grep -q "is ignored: .*the folder $R/etc/xdg/barlog has mode 0777" "$R/autoinvoke.out" ||
    { cat "$R/autoinvoke.out" >&2; fail "a 0777 folder: readers do not say why"; }

# The same folder above, one level up: every folder counts, not only the file's own.
R=$(row upper0777)
planted >"$R/etc/xdg/barlog/automation.reg"
chmod 0644 "$R/etc/xdg/barlog/automation.reg"
chmod 0777 "$R/etc"
if register "$R"; then fail "a 0777 folder further up: regsvr --system wrote"; fi
not_creatable "$R" Evil.Class "a 0777 folder further up"

# A sticky folder (as /tmp is) lets no one replace what is not theirs: registering works.
R=$(row sticky)
chmod 1777 "$R/etc/xdg"
register "$R" || { cat "$R/regsvr.out" >&2; fail "a sticky folder above: refused"; }
creatable "$R" AddIn.PDF417 "a sticky folder above"
echo "untrusted machine registries: every planted class stays unreadable"
