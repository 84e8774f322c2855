#!/usr/bin/env bash
# 10-local-database.sh PROGRAM_FOLDER
# Creates PROGRAM_FOLDER/barlog.db with the local table and its date index when the file is not
# there yet. An existing database that lacks the table (an empty file left by a start before this
# step) gets it; its rows and a database that has the table are never touched.
set -euo pipefail
BIN=${1:?usage: 10-local-database.sh PROGRAM_FOLDER}
DB=$BIN/barlog.db
HERE=$(cd "$(dirname "$0")" && pwd)
SCHEMA=
for candidate in "$BIN/schema/sqlite.sql" "$HERE/../../app/schema/sqlite.sql"; do
    [ -f "$candidate" ] && { SCHEMA=$candidate; break; }
done
[ -n "$SCHEMA" ] || { echo "10-local-database: ERROR: sqlite.sql not found" >&2; exit 1; }

# sql FILE: runs the statements on standard input on the database FILE.
sql() {
    if command -v sqlite3 >/dev/null; then
        sqlite3 -bail "$1"
    else
        python3 -c 'import sqlite3,sys; sqlite3.connect(sys.argv[1], isolation_level=None).executescript(sys.stdin.read())' "$1"
    fi
}

# tables FILE: how many tables named tmarka_a the database FILE has (0 for an empty file).
tables() {
    local q="SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = 'tmarka_a';"
    if command -v sqlite3 >/dev/null; then
        echo "$q" | sqlite3 -bail "$1"
    else
        python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute(sys.argv[2]).fetchone()[0])' "$1" "$q"
    fi
}

if [ -e "$DB" ] || [ -L "$DB" ]; then
    [ -f "$DB" ] || { echo "10-local-database: ERROR: $DB is not a regular file" >&2; exit 1; }
    count=$(tables "$DB") || { echo "10-local-database: ERROR: $DB is not a readable database" >&2; exit 1; }
    [ "$count" = 0 ] || exit 0
    # One transaction: the table and its index come together or not at all. The statements
    # create only what is missing.
    { echo "BEGIN;"; cat "$SCHEMA"; echo "COMMIT;"; } | sql "$DB"
    echo "10-local-database: added the local table to $DB"
    exit 0
fi
# Built beside the target and moved into place, so that a failed run leaves no half database.
TMP=$(mktemp "$BIN/.barlog.db.XXXXXX")
trap 'rm -f "$TMP"' EXIT
sql "$TMP" < "$SCHEMA"
chmod 0644 "$TMP"
mv "$TMP" "$DB"
trap - EXIT
echo "10-local-database: created $DB"
