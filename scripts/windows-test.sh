#!/usr/bin/env bash
# The Windows part of the test command: makes (or takes from the cache) the Windows libraries,
# cross-builds the program for ARCH (default i686) with its lookup and window test suites, the
# price service's suites and the shippable folder, then runs the suites and the end-to-end case
# with CTest through Wine on an Xvfb display. Wine runs in a fresh prefix under the build folder with one wineserver kept
# up for the whole run; it and the display are stopped when the script ends, also on failure.
#
#   scripts/windows-test.sh [i686|x86_64]
set -Eeuo pipefail
# A step that fails says which: set -e alone would end the script without a word.
trap 'echo "windows-test.sh: failed (status $?) at line $LINENO: $BASH_COMMAND" >&2' ERR
cd "$(dirname "$0")/.."
arch=${1:-i686}
source scripts/build-jobs.sh

export PRIXOLO_WINDOWS_PREFIX
PRIXOLO_WINDOWS_PREFIX=$(bash scripts/windows-build.sh "$arch" prixolo_lookup_tests \
    prixolo_windows_tests prixolo_service_tests prixolo_service_api_tests \
    prixolo_service_collect_tests prixolo_service_deliver_tests prixolo_service_notify_tests \
    prixolo_service_verdict_tests prixolo_service_watch_tests prixolo_watch_client_tests | tail -n 1)
build=build-windows-$arch

export WINEPREFIX=$PWD/$build/wine
# The prefix's user, and so the profile folder every test works in, has a Chinese name.
export USER=张三 LOGNAME=张三
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;winemenubuilder.exe=d"
source scripts/xvfb-display.sh
stop_all() {
    # Every Wine process of the prefix, then the display.
    timeout 20 wineserver -k 2>/dev/null || true
    timeout 20 wineserver -w 2>/dev/null || true
    stop_xvfb
}
trap stop_all EXIT
# A display of our own; its screen is also a file (XWD) the end-to-end case reads pixels from.
start_xvfb

rm -rf "$WINEPREFIX"
if ! timeout 600 wineboot -i >/dev/null 2>&1; then
    echo "windows-test.sh: making the Wine prefix failed or took over 600 s" >&2
    exit 1
fi
# The set-up's own server ends a few seconds after its last client.
timeout 120 wineserver -w || timeout 20 wineserver -k || true
# Kept up for the whole run, so that no test waits for a wineserver to start, and with Wine's
# own background processes (services, the desktop) started here: both detached from CTest's
# output pipes, which they would otherwise hold open after a test program has ended. A server
# that is still ending holds the prefix for a moment on a busy machine, so the start is retried;
# without it the tests start servers of their own, only slower.
for _ in 1 2 3 4 5; do
    setsid wineserver -p </dev/null >/dev/null 2>&1 && break
    sleep 2
done
setsid timeout 300 wineboot </dev/null >/dev/null 2>&1 ||
    echo "windows-test.sh: the prefix's first start did not end within 300 s; going on" >&2
# And a first window, so that Wine's desktop process starts here as well rather than under the
# first test that opens one.
setsid timeout 120 scripts/wine-run.sh "$build/tests/lookup/prixolo_lookup_tests.exe" \
    --gtest_list_tests </dev/null >/dev/null 2>&1 || true
ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$CMAKE_BUILD_PARALLEL_LEVEL"
