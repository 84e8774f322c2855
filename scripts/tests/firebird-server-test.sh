#!/usr/bin/env bash
# firebird-server.sh keeps its state only in a private folder of the user: it refuses a folder
# that another user prepared or that is reached through a symlink, and files planted as symlinks.
# No server is started: "status" runs the same checks as every other command.
set -uo pipefail
SCRIPT=$(cd "$(dirname "$0")/.." && pwd)/firebird-server.sh
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# expect_refusal NAME REGEX ENV...: status must fail with an error matching REGEX.
expect_refusal() {
    local name=$1 re=$2; shift 2
    local out
    out=$(env -u FB_TEST_DIR "$@" "$SCRIPT" status 2>&1) && { fail "$name: accepted"; return; }
    [[ $out =~ $re ]] || fail "$name: '$out' does not match '$re'"
}

mkdir -p "$WORK/real"
ln -s "$WORK/real" "$WORK/link"
expect_refusal "folder is a symlink" "is a symlink" FB_TEST_DIR="$WORK/link"
expect_refusal "relative folder" "absolute" FB_TEST_DIR="relative/fbtest"

mkdir -m 0700 "$WORK/ours"
victim=$WORK/victim
echo "keep" > "$victim"
ln -s "$victim" "$WORK/ours/server.log"
expect_refusal "log is a symlink" "server.log is a symlink" FB_TEST_DIR="$WORK/ours"
[ "$(cat "$victim")" = keep ] || fail "the symlinked log's target was written"

if [ "$(id -u)" = 0 ]; then
    # Only root can make files of another user here.
    mkdir "$WORK/theirs"
    chown 65534 "$WORK/theirs"
    expect_refusal "folder of another user" "belongs to another user" FB_TEST_DIR="$WORK/theirs"
    mkdir "$WORK/target"
    ln -s "$WORK/target" "$WORK/their-link"
    chown -h 65534 "$WORK/their-link"
    expect_refusal "reached through another user's symlink" "symlink of another user" \
        FB_TEST_DIR="$WORK/their-link/fbtest"
else
    expect_refusal "folder of another user" "belongs to another user" FB_TEST_DIR=/usr
fi

# The default: a folder of the user's own, created private; never a shared one.
mkdir "$WORK/home"
out=$(env -u FB_TEST_DIR -u XDG_STATE_HOME HOME="$WORK/home" "$SCRIPT" status 2>&1)
[[ $out =~ "not running" ]] || fail "default folder: $out"
state=$WORK/home/.local/state/barlog/fbtest
[ -d "$state" ] || fail "default folder $state was not created"
[ "$(stat -c %a "$state" 2>/dev/null)" = 700 ] || fail "default folder is not 0700"

# A folder of ours left open to others is made private.
mkdir -m 0777 "$WORK/open"
env FB_TEST_DIR="$WORK/open" "$SCRIPT" status >/dev/null 2>&1
[ "$(stat -c %a "$WORK/open")" = 700 ] || fail "an open folder stayed $(stat -c %a "$WORK/open")"

[ "$failures" = 0 ] && echo "firebird-server-test: passed"
exit $((failures > 0))
