#!/usr/bin/env bash
# A private PostgreSQL cluster for tests and benchmarks.
#
#   postgres-cluster.sh start DIR   initdb into DIR, start on a free port of 127.0.0.1, create a
#                                   role and a database, print the connection URI, write DIR/uri
#   postgres-cluster.sh stop DIR    stop the cluster started in DIR
#
# The server refuses to run as root, so under root everything runs as the `postgres` user, who
# then owns DIR. The only TCP socket is on 127.0.0.1 and needs the generated password; the unix
# socket lives in DIR/sock, which only the cluster's owner can enter. Durability is off (fsync,
# full-page writes): the cluster holds nothing worth keeping across a machine crash. Benchmarks
# set PRIXOLO_PG_DURABLE=1 to keep PostgreSQL's durable defaults, as a real database runs.
set -euo pipefail

readonly pg_bin=${PRIXOLO_PG_BIN:-/usr/lib/postgresql/15/bin}
readonly role=prixolo_test
readonly database=prixolo_test
readonly start_seconds=30 stop_seconds=20 port_attempts=8

usage() {
    echo "usage: $0 start DIR | stop DIR" >&2
    exit 2
}

fail() {
    echo "postgres-cluster: $*" >&2
    exit 1
}

# Runs a command as the cluster's owner: `postgres` under root, the caller otherwise.
as_owner() {
    if [[ $(id -u) -eq 0 ]]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

port_is_free() {
    [[ -z $(ss -Hltn "sport = :$1" 2>/dev/null) ]]
}

start_cluster() {
    local dir=$1
    [[ -x $pg_bin/initdb ]] || fail "no PostgreSQL binaries in $pg_bin (install Debian's postgresql)"
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    [[ ! -e $dir/data ]] || fail "$dir/data exists already; stop that cluster or use an empty folder"
    chmod 700 "$dir"
    if [[ $(id -u) -eq 0 ]]; then
        chown postgres:postgres "$dir"
        runuser -u postgres -- test -w "$dir" ||
            fail "the postgres user cannot reach $dir (a parent folder is closed to it); use a folder under /tmp"
    fi
    local socket_dir=$dir/sock
    # Unix socket paths are limited to 107 bytes including the port suffix.
    ((${#socket_dir} < 90)) || fail "folder path too long for a unix socket: $dir"
    as_owner mkdir -m 700 "$socket_dir"

    as_owner "$pg_bin/initdb" -D "$dir/data" -U postgres -E UTF8 --no-locale --no-sync \
        --auth-local=trust --auth-host=scram-sha-256 >"$dir/initdb.log" 2>&1 ||
        fail "initdb failed; see $dir/initdb.log"

    as_owner tee -a "$dir/data/postgresql.conf" >/dev/null <<EOF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$socket_dir'
unix_socket_permissions = 0700
max_connections = 200
shared_buffers = 128MB
EOF
    if [[ ${PRIXOLO_PG_DURABLE:-0} != 1 ]]; then
        as_owner tee -a "$dir/data/postgresql.conf" >/dev/null <<EOF
fsync = off
synchronous_commit = off
full_page_writes = off
EOF
    fi
    as_owner tee "$dir/data/pg_hba.conf" >/dev/null <<EOF
# The unix socket's folder is private to the cluster's owner.
local all all trust
host all all 127.0.0.1/32 scram-sha-256
EOF

    local port="" attempt
    for ((attempt = 1; attempt <= port_attempts; attempt++)); do
        local candidate=$((20000 + RANDOM % 40000))
        port_is_free "$candidate" || continue
        # Another process may take the port between the check and the bind: then try another.
        if as_owner "$pg_bin/pg_ctl" start -D "$dir/data" -l "$dir/server.log" -w \
            -t "$start_seconds" -o "-p $candidate" >/dev/null; then
            port=$candidate
            break
        fi
        grep -q "could not bind" "$dir/server.log" 2>/dev/null ||
            fail "the server did not start; see $dir/server.log"
    done
    [[ -n $port ]] || fail "no free port found on 127.0.0.1 after $port_attempts attempts"
    echo "$port" >"$dir/port"

    local password
    password=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
    as_owner "$pg_bin/psql" -X -q -h "$socket_dir" -p "$port" -U postgres -d postgres \
        -v ON_ERROR_STOP=1 >/dev/null <<EOF || fail "could not create the test role and database"
CREATE ROLE $role LOGIN PASSWORD '$password';
CREATE DATABASE $database OWNER $role;
EOF

    local uri="postgresql://$role:$password@127.0.0.1:$port/$database"
    (umask 077 && echo "$uri" >"$dir/uri")
    echo "$uri"
}

stop_cluster() {
    local dir=$1
    local pid_file=$dir/data/postmaster.pid
    [[ -f $pid_file ]] || return 0
    as_owner "$pg_bin/pg_ctl" stop -D "$dir/data" -m fast -w -t "$stop_seconds" >/dev/null 2>&1 &&
        return 0
    as_owner "$pg_bin/pg_ctl" stop -D "$dir/data" -m immediate -w -t "$stop_seconds" \
        >/dev/null 2>&1 && return 0
    # Last resort: the postmaster did not answer its signals in time.
    local pid
    pid=$(head -n 1 "$pid_file" 2>/dev/null || true)
    if [[ $pid =~ ^[0-9]+$ ]]; then
        kill -KILL "$pid" 2>/dev/null || true
    fi
    fail "the server in $dir did not stop in time and was killed"
}

(($# == 2)) || usage
case $1 in
start) start_cluster "$2" ;;
stop) stop_cluster "$2" ;;
*) usage ;;
esac
