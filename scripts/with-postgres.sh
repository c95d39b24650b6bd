#!/usr/bin/env bash
# Runs a command against a private PostgreSQL cluster: starts one in a temporary folder, exports
# its URI as PRIXOLO_TEST_POSTGRES_URI, runs the command and stops the cluster afterwards, also
# when the command fails or the script is interrupted. Exits with the command's status.
#
#   scripts/with-postgres.sh ctest --test-dir build --output-on-failure
set -uo pipefail

if (($# == 0)); then
    echo "usage: $0 COMMAND [ARGUMENT...]" >&2
    exit 2
fi

cluster_script="$(cd "$(dirname "$0")" && pwd)/postgres-cluster.sh"
cluster_dir=$(mktemp -d /tmp/prixolo-pg.XXXXXXXX) || exit 1

cleanup() {
    bash "$cluster_script" stop "$cluster_dir" || true
    rm -rf "$cluster_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

PRIXOLO_TEST_POSTGRES_URI=$(bash "$cluster_script" start "$cluster_dir") || exit 1
export PRIXOLO_TEST_POSTGRES_URI

# The command runs in the background so that a signal to this script is handled at once: the
# command is stopped too, and then the cluster.
"$@" <&0 &
command_pid=$!
stop_command() {
    kill -TERM "$command_pid" 2>/dev/null
    wait "$command_pid"
    exit "$1"
}
trap 'stop_command 130' INT
trap 'stop_command 143' TERM
wait "$command_pid"
exit $?
