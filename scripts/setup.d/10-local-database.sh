#!/usr/bin/env bash
# 10-local-database.sh PROGRAM_FOLDER
# Creates PROGRAM_FOLDER/barlog.db with the local table and its date index when the file is not
# there yet; an existing database is never touched. Barlog itself creates no table.
set -euo pipefail
BIN=${1:?usage: 10-local-database.sh PROGRAM_FOLDER}
DB=$BIN/barlog.db
[ -e "$DB" ] && exit 0
HERE=$(cd "$(dirname "$0")" && pwd)
SCHEMA=
for candidate in "$BIN/schema/sqlite.sql" "$HERE/../../app/schema/sqlite.sql"; do
    [ -f "$candidate" ] && { SCHEMA=$candidate; break; }
done
[ -n "$SCHEMA" ] || { echo "10-local-database: ERROR: sqlite.sql not found" >&2; exit 1; }
# Built beside the target and moved into place, so that a failed run leaves no half database.
TMP=$(mktemp "$BIN/.barlog.db.XXXXXX")
trap 'rm -f "$TMP"' EXIT
if command -v sqlite3 >/dev/null; then
    sqlite3 -bail "$TMP" < "$SCHEMA"
else
    python3 -c 'import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); c.executescript(open(sys.argv[2]).read()); c.commit()' "$TMP" "$SCHEMA"
fi
chmod 0644 "$TMP"
mv "$TMP" "$DB"
trap - EXIT
echo "10-local-database: created $DB"
