#!/usr/bin/env bash
# firebird-server.sh - a private Firebird 3.0 SuperServer on 127.0.0.1 only, for the tests and
# for trying network mode without touching the system's Firebird service.
#
# Usage:
#   firebird-server.sh install        apt-get the Debian 12 packages (root, non-interactive)
#   firebird-server.sh start          start in the background, wait until it accepts logins
#   firebird-server.sh stop           stop it: SIGTERM to the pid it started, wait FB_STOP_TIMEOUT,
#                                     then SIGKILL and exit 1
#   firebird-server.sh status         exit 0 if running and answering, 1 otherwise
#   firebird-server.sh createdb PATH  create PATH (UTF8) with table tmarka_a, generator
#                                     GEN_TMARKA_ID and the side tables; an older database gets
#                                     the side tables it lacks (scripts/create-firebird-db.sh)
#   firebird-server.sh isql PATH      open isql-fb on PATH through the server (extra args passed on)
# Every subcommand is idempotent; on failure it prints "firebird-server: ERROR: ..." and exits non-zero.
#
# Environment (all optional):
#   FB_TEST_DIR       state folder (default $XDG_STATE_HOME/barlog/fbtest, else
#                     ~/.local/state/barlog/fbtest): root/ (private config), lock/, tmp/,
#                     security3.fdb (private user database), firebird.pid, port, server.log.
#                     Created with mode 0700; refused when owned by another user or reached
#                     through a symlink, since the server reads its config from it.
#   FB_PORT           TCP port, bound on 127.0.0.1 only (default 3050)
#   FB_USER           default SYSDBA
#   FB_PASSWORD       default masterkey (set in the private security3.fdb at every start)
#   FB_PAGE_SIZE      default 8192 (page size of databases made by createdb)
#   FB_START_TIMEOUT  seconds to wait for the server to answer (default 30)
#   FB_STOP_TIMEOUT   seconds to wait after SIGTERM (default 20)
#
# Needs firebird3.0-server (/usr/sbin/firebird), firebird3.0-utils (isql-fb, fbsvcmgr) and
# libfbclient2. The Debian service is neither used nor touched: this server has its own config,
# lock folder and user database under FB_TEST_DIR, so it needs no systemd. Clients connect to
# 127.0.0.1/FB_PORT:/absolute/path.fdb (Barlog: HostName=127.0.0.1/FB_PORT). The password is
# handed to the client tools through ISC_PASSWORD, never on a command line.
# CHAR(n) columns of a UTF8 database come back padded with blanks; readers right-trim them.
set -euo pipefail

die()  { echo "firebird-server: ERROR: $*" >&2; exit 1; }
info() { echo "firebird-server: $*"; }

# The user's own state folder; HOME may be unset (cron, su -), the password database is not.
default_dir() {
    local home=${HOME:-}
    [ "${home#/}" != "$home" ] || home=$(getent passwd "$(id -u)" | cut -d: -f6)
    [ "${home#/}" != "$home" ] || die "no home folder to keep the server in: set FB_TEST_DIR"
    local state=${XDG_STATE_HOME:-}
    [ "${state#/}" != "$state" ] || state=$home/.local/state
    echo "$state/barlog/fbtest"
}

FB_TEST_DIR=${FB_TEST_DIR:-$(default_dir)}
FB_PORT=${FB_PORT:-3050}
FB_USER=${FB_USER:-SYSDBA}
FB_PASSWORD=${FB_PASSWORD:-masterkey}
FB_PAGE_SIZE=${FB_PAGE_SIZE:-8192}
FB_START_TIMEOUT=${FB_START_TIMEOUT:-30}
FB_STOP_TIMEOUT=${FB_STOP_TIMEOUT:-20}

FB_SYS_ROOT=/usr/lib/x86_64-linux-gnu/firebird/3.0
FB_SERVER=/usr/sbin/firebird
ROOT=$FB_TEST_DIR/root
PIDFILE=$FB_TEST_DIR/firebird.pid
LOG=$FB_TEST_DIR/server.log
SECDB=$FB_TEST_DIR/security3.fdb

# A state folder that another user could have prepared would let them choose the server's config
# and, through planted symlinks, the files it writes (as root, any file). So: an absolute path
# that is itself no symlink and is reached through no symlink of another user (the system's own,
# owned by root, are fine), a folder of this user, mode 0700.
private_dir() {
    local d=$FB_TEST_DIR me p=""; me=$(id -u)
    [ "${d#/}" != "$d" ] || die "FB_TEST_DIR must be an absolute path: $d"
    [ ! -L "$d" ] || die "FB_TEST_DIR $d is a symlink; name the real folder"
    local part IFS=/
    for part in ${d#/}; do
        p=$p/$part
        if [ -L "$p" ]; then
            local owner; owner=$(stat -c %u -- "$p")
            [ "$owner" = 0 ] || [ "$owner" = "$me" ] \
                || die "FB_TEST_DIR $d is reached through $p, a symlink of another user"
        fi
    done
    unset IFS
    if [ ! -e "$d" ]; then
        ( umask 077 && mkdir -p -- "$d" ) || die "cannot create $d"
    fi
    [ -d "$d" ] && [ ! -L "$d" ] || die "FB_TEST_DIR $d is not a folder"
    [ "$(stat -c %u -- "$d")" = "$me" ] || die "FB_TEST_DIR $d belongs to another user"
    chmod 0700 -- "$d" || die "cannot make $d private"
}

# Files the script writes or appends to: never through a symlink. The folder is private, so no
# one else can plant one after this check.
no_symlink() {
    local f; for f in "$@"; do [ ! -L "$f" ] || die "$f is a symlink; remove it"; done
}

need_tools() {
    [ -x "$FB_SERVER" ] || die "$FB_SERVER missing: run '$0 install' (package firebird3.0-server)"
    command -v isql-fb  >/dev/null || die "isql-fb missing: run '$0 install' (package firebird3.0-utils)"
    command -v fbsvcmgr >/dev/null || die "fbsvcmgr missing: run '$0 install' (package firebird3.0-utils)"
    [ -d "$FB_SYS_ROOT/plugins" ] || die "$FB_SYS_ROOT/plugins missing: run '$0 install'"
}

# Server side (embedded engine) uses the private root; client side uses the system client config.
server_env() { env FIREBIRD="$ROOT" FIREBIRD_LOCK="$FB_TEST_DIR/lock" FIREBIRD_TMP="$FB_TEST_DIR/tmp" "$@"; }
client_env() { env -u FIREBIRD -u FIREBIRD_LOCK -u FIREBIRD_TMP -u ISC_USER -u ISC_PASSWORD "$@"; }

our_pid() {  # prints the pid if the pidfile names a live firebird we started
    [ -f "$PIDFILE" ] || return 1
    local pid; pid=$(cat "$PIDFILE" 2>/dev/null || true)
    [[ "$pid" =~ ^[0-9]+$ ]] || return 1
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null || true)" = "$FB_SERVER" ] || return 1
    echo "$pid"
}

same_port() {  # the running server must be the one FB_PORT names
    local p; p=$(cat "$FB_TEST_DIR/port" 2>/dev/null || echo "$FB_PORT")
    [ "$p" = "$FB_PORT" ] || die "the server in $FB_TEST_DIR runs on port $p, but FB_PORT=$FB_PORT: use the same FB_PORT, or stop it first"
}

answers() {
    client_env ISC_USER="$FB_USER" ISC_PASSWORD="$FB_PASSWORD" \
        fbsvcmgr "127.0.0.1/$FB_PORT:service_mgr" -info_server_version >/dev/null 2>&1
}

port_busy() {
    (exec 3<>"/dev/tcp/127.0.0.1/$FB_PORT") 2>/dev/null && return 0
    command -v ss >/dev/null && ss -Htln "sport = :$FB_PORT" 2>/dev/null | grep -q . && return 0
    return 1
}

make_root() {
    mkdir -p "$ROOT" "$FB_TEST_DIR/lock" "$FB_TEST_DIR/tmp"
    local f
    for f in UDF firebird.msg lib plugins plugins.conf fbtrace.conf include; do
        ln -sfn "$FB_SYS_ROOT/$f" "$ROOT/$f"
    done
    # The charset module must really lie under \$(root)/intl: a symlinked folder makes every
    # fbintl character set (WIN1251, KOI8R, ...) fail with "CHARACTER SET ... is not installed".
    rm -rf "$ROOT/intl"; mkdir -p "$ROOT/intl"
    cp "$FB_SYS_ROOT/intl/libfbintl.so" "$ROOT/intl/"
    cat > "$ROOT/firebird.conf" <<CONF
# written by firebird-server.sh
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $FB_PORT
SecurityDatabase = $SECDB
UdfAccess = None
CONF
    cat > "$ROOT/databases.conf" <<CONF
security.db = $SECDB
{
	RemoteAccess = false
	DefaultDbCachePages = 50
}
CONF
}

make_secdb() {
    if [ ! -s "$SECDB" ]; then
        rm -f "$SECDB"
        echo "create database '$SECDB';" | server_env isql-fb -q -b \
            || die "could not create $SECDB"
        server_env isql-fb -q -b -user SYSDBA -i /usr/share/firebird/3.0/security.sql "$SECDB" \
            || die "could not load /usr/share/firebird/3.0/security.sql into $SECDB"
    fi
    local p=${FB_PASSWORD//\'/\'\'}
    echo "create or alter user $FB_USER password '$p' grant admin role; commit;" \
        | server_env isql-fb -q -b -user SYSDBA "$SECDB" \
        || die "could not set the password of $FB_USER in $SECDB"
}

cmd_install() {
    [ "$(id -u)" = 0 ] || die "install needs root"
    export DEBIAN_FRONTEND=noninteractive
    echo "firebird3.0-server shared/firebird/sysdba_password/first_install password $FB_PASSWORD" \
        | debconf-set-selections
    apt-get install -y -q firebird3.0-server libfbclient2 firebird-dev libqt6sql6-ibase \
        || die "apt-get install failed (did 'apt-get update' run?)"
    need_tools
    info "installed"
}

cmd_start() {
    need_tools
    local pid
    if pid=$(our_pid); then
        same_port
        if answers; then info "already running (pid $pid, 127.0.0.1:$FB_PORT)"; return 0; fi
        die "pid $pid runs but refuses $FB_USER with this FB_PASSWORD on 127.0.0.1:$FB_PORT (started with another password? '$0 stop' first); see $LOG"
    fi
    rm -f "$PIDFILE"
    if port_busy; then
        die "port $FB_PORT is already in use by another process (a Debian firebird3.0 service? stop it with 'service firebird3.0 stop', or set FB_PORT)"
    fi
    make_root
    make_secdb
    local t0; t0=$(date +%s%N)
    # No "-p PORT" here: with -p the server listens on all addresses and ignores RemoteBindAddress.
    ( cd "$FB_TEST_DIR" && exec setsid env FIREBIRD="$ROOT" FIREBIRD_LOCK="$FB_TEST_DIR/lock" \
        FIREBIRD_TMP="$FB_TEST_DIR/tmp" "$FB_SERVER" >>"$LOG" 2>&1 </dev/null ) &
    pid=$!
    echo "$pid" > "$PIDFILE"
    echo "$FB_PORT" > "$FB_TEST_DIR/port"
    local deadline=$(( $(date +%s) + FB_START_TIMEOUT ))
    until answers; do
        if ! kill -0 "$pid" 2>/dev/null; then
            rm -f "$PIDFILE"
            tail -n 20 "$LOG" /var/log/firebird/firebird3.0.log 2>/dev/null >&2 || true
            die "server exited during start-up (see above, $LOG, /var/log/firebird/firebird3.0.log)"
        fi
        if [ "$(date +%s)" -ge "$deadline" ]; then
            # Firebird does not exit when it cannot bind its port: it keeps retrying. End it here.
            kill -TERM "$pid" 2>/dev/null || true
            local i; for (( i = 0; i < 50; i++ )); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -KILL "$pid" 2>/dev/null || true
            rm -f "$PIDFILE"
            die "server (pid $pid) did not answer within ${FB_START_TIMEOUT}s on 127.0.0.1:$FB_PORT and was stopped (port taken meanwhile? see $LOG and /var/log/firebird/firebird3.0.log)"
        fi
        sleep 0.05
    done
    [ "$(our_pid || true)" = "$pid" ] || die "pid $pid is not $FB_SERVER (setsid forked?)"
    info "started pid $pid on 127.0.0.1:$FB_PORT in $(( ($(date +%s%N) - t0) / 1000000 )) ms"
}

cmd_stop() {
    local pid
    if ! pid=$(our_pid); then
        rm -f "$PIDFILE" "$FB_TEST_DIR/port"; info "not running"; return 0
    fi
    kill -TERM "$pid"
    local i
    for (( i = 0; i < FB_STOP_TIMEOUT * 10; i++ )); do
        kill -0 "$pid" 2>/dev/null || { rm -f "$PIDFILE" "$FB_TEST_DIR/port"; info "stopped pid $pid"; return 0; }
        sleep 0.1
    done
    echo "firebird-server: ERROR: pid $pid did not exit within ${FB_STOP_TIMEOUT}s of SIGTERM; sending SIGKILL" >&2
    kill -KILL "$pid" 2>/dev/null || true
    for (( i = 0; i < 50; i++ )); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    rm -f "$PIDFILE" "$FB_TEST_DIR/port"
    die "pid $pid was killed, not stopped cleanly (databases are crash-consistent, but check them with gfix -v)"
}

cmd_status() {
    local pid
    if pid=$(our_pid); then
        same_port
        if answers; then info "running pid $pid on 127.0.0.1:$FB_PORT"; return 0; fi
        info "pid $pid runs but refuses $FB_USER with this FB_PASSWORD"; return 1
    fi
    info "not running"; return 1
}

cmd_createdb() {
    [ $# -eq 1 ] || die "usage: $0 createdb /path/to/file.fdb"
    need_tools
    our_pid >/dev/null || die "server not running: run '$0 start' first"
    same_port
    answers || die "server does not accept $FB_USER with this FB_PASSWORD on 127.0.0.1:$FB_PORT"
    local db; db=$(realpath -m -- "$1")
    mkdir -p "$(dirname "$db")"
    FB_USER=$FB_USER FB_PASSWORD=$FB_PASSWORD FB_PAGE_SIZE=$FB_PAGE_SIZE \
        "$(dirname "$0")/create-firebird-db.sh" "127.0.0.1/$FB_PORT:$db"
}

cmd_isql() {
    [ $# -ge 1 ] || die "usage: $0 isql /path/to/file.fdb [isql-fb args]"
    local db; db=$(realpath -m -- "$1"); shift
    exec env -u FIREBIRD ISC_USER="$FB_USER" ISC_PASSWORD="$FB_PASSWORD" isql-fb "$@" "127.0.0.1/$FB_PORT:$db"
}

case "${1:-}" in
    start|stop|status|createdb|isql)
        private_dir
        no_symlink "$LOG" "$PIDFILE" "$FB_TEST_DIR/port" "$ROOT" "$ROOT/firebird.conf" \
            "$ROOT/databases.conf" "$FB_TEST_DIR/lock" "$FB_TEST_DIR/tmp" "$SECDB" ;;
esac
case "${1:-}" in
    install)  cmd_install ;;
    start)    cmd_start ;;
    stop)     cmd_stop ;;
    status)   cmd_status ;;
    createdb) shift; cmd_createdb "$@" ;;
    isql)     shift; cmd_isql "$@" ;;
    *) sed -n '2,14p' "$0" >&2; exit 2 ;;
esac
