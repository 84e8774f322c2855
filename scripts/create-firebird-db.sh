#!/usr/bin/env bash
# create-firebird-db.sh [HOST[/PORT]:]PATH
# Creates the Firebird database of Barlog's network mode: DEFAULT CHARACTER SET UTF8 (the client
# attaches as UTF8; a database without a character set cuts long Cyrillic texts), then table
# tmarka_a, generator GEN_TMARKA_ID, the date index and the side tables (tmarka_scan, tmarka_ref,
# tmarka_card) from app/schema/firebird.sql.
# An existing database that already has the table and the generator gets the side tables it lacks
# (an older database), and nothing else changes; one without them is an error (nothing is dropped).
#
# Environment: FB_USER (default SYSDBA), FB_PASSWORD (default masterkey, the server's first-install
# password; set it for a real server), FB_PAGE_SIZE (default 8192), FB_SCHEMA (default: the
# firebird.sql found beside the program or in the source tree).
# Example: FB_PASSWORD=secret scripts/create-firebird-db.sh 192.168.1.10:/var/lib/firebird/barlog.fdb
set -euo pipefail
die() { echo "create-firebird-db: ERROR: $*" >&2; exit 1; }
[ $# -eq 1 ] || { sed -n '2,13p' "$0" >&2; exit 2; }
DSN=$1
FB_USER=${FB_USER:-SYSDBA}
FB_PASSWORD=${FB_PASSWORD:-masterkey}
FB_PAGE_SIZE=${FB_PAGE_SIZE:-8192}
HERE=$(cd "$(dirname "$0")" && pwd)
if [ -z "${FB_SCHEMA:-}" ]; then
    for candidate in "$HERE/../app/schema/firebird.sql" "$HERE/schema/firebird.sql"; do
        [ -f "$candidate" ] && { FB_SCHEMA=$candidate; break; }
    done
fi
[ -f "${FB_SCHEMA:-}" ] || die "schema file firebird.sql not found (set FB_SCHEMA)"
command -v isql-fb >/dev/null || die "isql-fb missing (package firebird3.0-utils)"

# The user and password reach isql-fb through its environment, not its command line.
isql() { env -u FIREBIRD ISC_USER="$FB_USER" ISC_PASSWORD="$FB_PASSWORD" isql-fb -q -b "$@"; }
quote() { local s=${1//\'/\'\'}; printf "'%s'" "$s"; }
# The schema file's statement that creates the table (upper-case name), comments dropped.
create_statement() {
    grep -v '^[[:space:]]*--' "$FB_SCHEMA" | awk -v RS=';' -v t="$1" '
        { s = $0; gsub(/^[[:space:]]+|[[:space:]]+$/, "", s); u = toupper(s); gsub(/[[:space:]]+/, " ", u) }
        index(u, "CREATE TABLE " t " ") == 1 || index(u, "CREATE TABLE " t "(") == 1 { print s; exit }'
}

exists_out=$(printf '%s\n' "set heading off;" \
    "select (select count(*) from rdb\$relations where rdb\$relation_name = 'TMARKA_A') + (select count(*) from rdb\$generators where rdb\$generator_name = 'GEN_TMARKA_ID') from rdb\$database;" \
    | isql "$DSN" 2>&1) && {
    [ "$(echo "$exists_out" | tr -d ' \n')" = 2 ] \
        || die "$DSN exists but lacks table TMARKA_A or generator GEN_TMARKA_ID; remove it first"
    for table in TMARKA_SCAN TMARKA_REF TMARKA_CARD; do
        has=$(printf '%s\n' "set heading off;" \
            "select count(*) from rdb\$relations where rdb\$relation_name = '$table';" | isql "$DSN" 2>&1) \
            || die "cannot read the tables of $DSN: $has"
        [ "$(echo "$has" | tr -d ' \n')" = 0 ] || continue
        create=$(create_statement "$table")
        [ -n "$create" ] || die "$FB_SCHEMA has no CREATE TABLE $table"
        printf '%s;\nCOMMIT;\n' "$create" | isql "$DSN" || die "adding $table to $DSN failed"
        echo "create-firebird-db: added $table to $DSN"
    done
    echo "create-firebird-db: exists with schema: $DSN"
    exit 0
}
case "$exists_out" in
    *"I/O error"*|*"No such file"*|*"such file or directory"*) ;;  # not there yet: create it
    *) die "cannot reach $DSN: $exists_out" ;;
esac

# On this machine's own server the folder may be made here; a remote server's folder must exist.
case "$DSN" in
    127.0.0.1[:/]*|localhost[:/]*|/*) path=${DSN#*:}; [ "${DSN:0:1}" = / ] && path=$DSN
                                       mkdir -p "$(dirname "$path")" 2>/dev/null || true ;;
esac
echo "CREATE DATABASE $(quote "$DSN") USER $(quote "$FB_USER") PASSWORD $(quote "$FB_PASSWORD") PAGE_SIZE $FB_PAGE_SIZE DEFAULT CHARACTER SET UTF8;" \
    | isql || die "CREATE DATABASE $DSN failed"
isql -i "$FB_SCHEMA" "$DSN" || die "schema $FB_SCHEMA failed on $DSN (the new database stays; drop it before retrying)"
echo "create-firebird-db: created: $DSN"
