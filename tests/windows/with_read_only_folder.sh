#!/usr/bin/env bash
# Runs a Windows test program under Wine in a mount namespace of its own, where a folder has a
# read-only view, as a program's folder under C:\Program Files is for its user: root cannot
# write there either. The program learns both from PRIXOLO_READ_ONLY_VIEW, "FOLDER|VIEW" as
# Windows paths. Wine's server opens the files its programs ask for, so a server of this
# namespace, in a Wine prefix of its own, serves them; the suite's shared one would see the view
# writable.
#
#   with_read_only_folder.sh PROGRAM.exe [ARGUMENT...]
#
# Needs the display that scripts/windows-test.sh sets up, whose user name (USER) the prefix
# takes; exits 77 (skipped) with the reason without it or without root. Fails when the program
# skips a test: the tests it runs here are the ones that need the view.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
skip() {
    echo "SKIPPED: $*"
    exit 77
}
[[ -n ${DISPLAY:-} ]] || skip "needs the Xvfb display that scripts/windows-test.sh sets up"
if [[ -z ${PRIXOLO_IN_OWN_MOUNTS:-} ]]; then
    unshare -m true 2>/dev/null || skip "cannot make a mount namespace (needs root)"
    PRIXOLO_IN_OWN_MOUNTS=1 exec unshare -m "$0" "$@"
fi

work=$(mktemp -d)
# Set before anything can fail, so that the clean-up never stops the suite's shared server.
export WINEPREFIX=$work/wine
cleanup() {
    timeout 20 wineserver -k 2>/dev/null || true
    umount "$work/view" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/folder" "$work/view"
mount --bind "$work/folder" "$work/view"
mount -o remount,bind,ro "$work/view"
if touch "$work/view/probe" 2>/dev/null; then
    echo "FAILED: the read-only view of $work/folder can be written" >&2
    exit 1
fi

timeout 180 wineboot -i >/dev/null 2>&1 || {
    echo "FAILED: the Wine prefix could not be made" >&2
    exit 1
}
windows_path() { printf 'Z:%s' "$1"; }
export PRIXOLO_READ_ONLY_VIEW="$(windows_path "$work/folder")|$(windows_path "$work/view")"
status=0
"$here/../../scripts/wine-run.sh" "$@" | tee "$work/output" || status=$?
((status == 0)) || exit "$status"
if grep -q '^\[  SKIPPED \]' "$work/output"; then
    echo "FAILED: a test skipped in the read-only view's namespace" >&2
    exit 1
fi
