#!/usr/bin/env bash
# Installs the Windows installer silently (/S) into a fresh private Wine prefix and checks what
# it put there: the program and the service in %LOCALAPPDATA%\Programs\Prixolo, the Start-menu
# shortcut, the entry in the list of installed programs, the service enabled in the Startup
# folder and running; then uninstalls silently and compares the prefix's files and registry with
# those before the install (the user's price history in %LOCALAPPDATA%\Prixolo, kept by a silent
# uninstall, aside). Between the two, tests/windows/e2e/installed_lookup.sh looks an item up with
# the installed program and service on an Xvfb display of this script's own, watches one, sees
# the alert for its price cut in the tray and the service collect on after the window closed;
# then it installs over the running program and uninstalls with it running, both silently, which
# must close it first. Everything runs in
# a network namespace of its own (as root), so the service's fixed 127.0.0.1:18080 is free
# whatever else runs on this machine; without one the lookup is skipped with the reason. Wine
# and the display are stopped on every way out.
#
#   scripts/windows-package-check.sh [i686|x86_64]     (after scripts/windows-package.sh)
#
# PRIXOLO_INSTALLED_SCREENSHOT=FILE.png keeps a picture of the window after the lookup.
set -Eeuo pipefail
# A step that fails says which: set -e alone would end the script without a word.
trap 'echo "windows-package-check.sh: failed (status $?) at line $LINENO: $BASH_COMMAND" >&2' ERR
cd "$(dirname "$0")/.."
arch=${1:-i686}
version=$(sed -n 's/^project(Prixolo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
setup=$PWD/build-windows-$arch/Prixolo-$version-$arch-setup.exe
[[ -f $setup ]] || {
    echo "windows-package-check: no $setup; run scripts/windows-package.sh $arch" >&2
    exit 1
}
if [[ -z ${PRIXOLO_IN_OWN_NETWORK:-} ]] && unshare -n true 2>/dev/null; then
    PRIXOLO_IN_OWN_NETWORK=1 exec unshare -n bash "$PWD/scripts/windows-package-check.sh" "$@"
fi
[[ -n ${PRIXOLO_IN_OWN_NETWORK:-} ]] && ip link set lo up
work=$PWD/build-windows-$arch/package-check
rm -rf "$work"
mkdir -p "$work"
export LC_ALL=C.UTF-8 WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
[[ $arch == i686 ]] && export WINEARCH=win32 || export WINEARCH=win64
source scripts/xvfb-display.sh
trap 'timeout 30 wineserver -k >/dev/null 2>&1 || true; stop_xvfb' EXIT

failures=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "windows-package-check: ok   $what"
    else
        echo "windows-package-check: FAIL $what" >&2
        failures=$((failures + 1))
    fi
}
# Every file of the prefix but Wine's own and the user's price history, and every registry line
# that names Prixolo.
snapshot() {
    (cd "$WINEPREFIX" && find drive_c -path drive_c/windows -prune -o -print |
        grep -v '/AppData/Local/Prixolo' | grep -v '/Temp/' | sort) >"$1.files"
    timeout 30 wineserver -w || true
    cat "$WINEPREFIX"/*.reg | grep -i prixolo | sort >"$1.registry" || true
}

[[ -n ${PRIXOLO_IN_OWN_NETWORK:-} ]] && start_xvfb
if ! timeout 600 wineboot -i >/dev/null 2>&1; then
    echo "windows-package-check.sh: making the Wine prefix failed or took over 600 s" >&2
    exit 1
fi
timeout 30 wineserver -w || true
snapshot "$work/before"
started=$(date +%s%N)
check "the silent install ends" timeout 180 wine "$setup" /S
echo "windows-package-check: the install took $((($(date +%s%N) - started) / 1000000)) ms"
local_app=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local | head -n 1)
# Wine's user counts as an administrator, so there the installer takes the all-users folder.
installed=$(ls -d "$local_app/Programs/Prixolo" "$WINEPREFIX/drive_c/Program Files/Prixolo" 2>/dev/null | head -n 1 || true)
check "the program is installed (per user, or for all users as administrator)" test -f "$installed/prixolo.exe"
check "the service and its rules beside it" test -f "$installed/prixolo-service.exe" -a -f "$installed/shops.toml"
start_menu_link=$(ls "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Prixolo.lnk \
    "$WINEPREFIX"/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Prixolo.lnk 2>/dev/null | head -n 1 || true)
check "the Start-menu shortcut" test -n "$start_menu_link"
check "the service's Startup shortcut" bash -c "find '$WINEPREFIX/drive_c/users' -ipath '*/Programs/Startup/*.lnk' | grep -q ."
# The registry as the running wineserver holds it (its files are written later).
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Prixolo'
entry=$work/entry.txt
timeout 30 wine reg query "HKLM\\$key" >"$entry" 2>/dev/null </dev/null ||
    timeout 30 wine reg query "HKCU\\$key" >"$entry" 2>/dev/null </dev/null || true
check "the installed-programs entry" grep -q DisplayName "$entry"
for value in DisplayName DisplayVersion Publisher DisplayIcon EstimatedSize UninstallString; do
    check "the entry has $value" grep -q "$value" "$entry"
done
check "the service runs after the install" \
    bash -c "timeout 60 wine '$installed/prixolo-service.exe' status >'$work/status.txt' 2>&1 </dev/null"
if [[ -n ${PRIXOLO_IN_OWN_NETWORK:-} && -n $start_menu_link ]]; then
    check "a lookup, a watch and its alert in the tray through the installed service, the program started from the Start-menu shortcut" \
        env PRIXOLO_INSTALL_STARTED_NS="$started" bash tests/windows/e2e/installed_lookup.sh \
        "$installed" "$start_menu_link" "$work/lookup" ${PRIXOLO_INSTALLED_SCREENSHOT:+"$PRIXOLO_INSTALLED_SCREENSHOT"}
else
    echo "windows-package-check: SKIPPED the installed lookup: it needs a network namespace of its own (root) for the price host 127.0.0.1:18080"
fi
# A running Prixolo neither stops an update or the uninstall nor keeps its files from them: run
# silently, both close its window as the user would (a user is asked to close it instead).
program_pid=
start_program() {
    (cd "$installed" && exec wine "$installed/prixolo.exe") >>"$work/program.log" 2>&1 </dev/null &
    program_pid=$!
    timeout 90 xdotool search --sync --onlyvisible --name '^PrixoloV0\.0\.2$' >/dev/null
}
program_ended() {
    local tries
    for tries in $(seq 150); do
        kill -0 "$program_pid" 2>/dev/null || return 0
        sleep 0.2
    done
    return 1
}
if [[ -n ${PRIXOLO_IN_OWN_NETWORK:-} ]]; then
    check "the program comes up before the update" start_program
    check "a silent install over the running program ends" timeout 180 wine "$setup" /S
    check "the install closed the running program" program_ended
    check "the updated program is installed" test -f "$installed/prixolo.exe" -a -f "$installed/uninstall.exe"
    check "the service runs after the update" \
        bash -c "timeout 60 wine '$installed/prixolo-service.exe' status >'$work/status.txt' 2>&1 </dev/null"
    check "the program comes up before the uninstall" start_program
fi
check "the silent uninstall ends" timeout 180 wine "$installed/uninstall.exe" /S
# The uninstaller runs from a copy in the temporary folder; wait for it.
timeout 120 wineserver -w || true
snapshot "$work/after"
[[ -z $program_pid ]] || check "the uninstall closed the running program" program_ended
check "no file is left behind" diff "$work/before.files" "$work/after.files"
check "no registry entry is left behind" diff "$work/before.registry" "$work/after.registry"

if ((failures)); then
    echo "windows-package-check: $failures failed; outputs in $work" >&2
    exit 1
fi
echo "windows-package-check: all passed"
