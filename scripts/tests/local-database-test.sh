#!/usr/bin/env bash
# The set-up step of the local database: a missing or empty barlog.db gets the local table, a
# database without it gets it beside what it holds, and one that has it is left byte for byte.
set -uo pipefail
STEP=$(cd "$(dirname "$0")/.." && pwd)/setup.d/10-local-database.sh
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
q() { sqlite3 -bail "$1" "$2"; }
has_table() { [ "$(q "$1" "SELECT count(*) FROM sqlite_master WHERE name = 'tmarka_a';")" = 1 ]; }

# name -> prepares $WORK/<name>/barlog.db (or nothing)
mkdir "$WORK/missing"
mkdir "$WORK/empty"; : > "$WORK/empty/barlog.db"
mkdir "$WORK/other"; q "$WORK/other/barlog.db" "CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('kept');"
for name in missing empty other; do
    "$STEP" "$WORK/$name" >/dev/null || { fail "$name: the step failed"; continue; }
    has_table "$WORK/$name/barlog.db" || fail "$name: no table tmarka_a afterwards"
    [ "$(q "$WORK/$name/barlog.db" "SELECT count(*) FROM sqlite_master WHERE name = 'tmarka_a_datetime';")" = 1 ] \
        || fail "$name: no date index afterwards"
done
[ "$(q "$WORK/other/barlog.db" "SELECT t FROM notes;")" = kept ] || fail "other: its rows were touched"

# A database with the table, rows and all, is not written to.
mkdir "$WORK/full"
"$STEP" "$WORK/full" >/dev/null
q "$WORK/full/barlog.db" "INSERT INTO tmarka_a (fid, fmarka) VALUES (7, 'row');"
before=$(sha256sum < "$WORK/full/barlog.db")
"$STEP" "$WORK/full" >/dev/null || fail "full: the step failed"
[ "$(sha256sum < "$WORK/full/barlog.db")" = "$before" ] || fail "full: the file changed"

# A file that is no database is reported and left as it is.
mkdir "$WORK/text"; echo "not a database" > "$WORK/text/barlog.db"
"$STEP" "$WORK/text" >/dev/null 2>&1 && fail "text: accepted"
[ "$(cat "$WORK/text/barlog.db")" = "not a database" ] || fail "text: the file changed"

[ "$failures" = 0 ] && echo "local-database-test: passed"
exit $((failures > 0))
