#!/usr/bin/env bash
# The shippable Windows folder end to end under Wine: its prixolo.exe, copied into a folder with
# a Chinese name, comes up on the display, a JD link is typed into the link box and the query
# button clicked with xdotool; the query must reach a stand-in price service on the program's own
# price host, and the price lines must be drawn (pixels of the screen) and the picture written
# beside the program. The program and the stand-in run in a network namespace of their own, so
# the compiled-in 127.0.0.1:18080 is free whatever else runs on this machine.
#
#   deployed_lookup.sh FOLDER [SCREENSHOT.png]
#
# Needs the display and screen file that scripts/windows-test.sh sets up, whose user name (USER)
# the case's own Wine prefix takes; exits 77 (skipped) with the reason without them or without
# root.
set -euo pipefail
folder=$1
screenshot=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
skip() {
    echo "SKIPPED: $*"
    exit 77
}
[[ -n ${DISPLAY:-} && -n ${PRIXOLO_SCREEN_FILE:-} ]] ||
    skip "needs the Xvfb display that scripts/windows-test.sh sets up"
if [[ -z ${PRIXOLO_IN_OWN_NETWORK:-} ]]; then
    unshare -n true 2>/dev/null ||
        skip "cannot make a network namespace (needs root) to free the price host 127.0.0.1:18080"
    PRIXOLO_IN_OWN_NETWORK=1 exec unshare -n "$0" "$@"
fi
ip link set lo up

work=$(mktemp -d)
service_pid= program_pid= own_prefix=
cleanup() {
    [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
    # Only this case's own prefix: until it is set, WINEPREFIX is the suite's shared one, whose
    # server the other cases still use.
    [[ -n $own_prefix ]] && WINEPREFIX=$own_prefix timeout 20 wineserver -k 2>/dev/null || true
    [[ -n $service_pid ]] && kill "$service_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    # The screen as it was, for a look afterwards.
    save_screen "$folder.failed.png"
    echo "the screen: $folder.failed.png" >&2
    echo "--- requests:" >&2
    cat "$work/requests.log" >&2 2>/dev/null || true
    echo "--- program:" >&2
    tail -n 20 "$work/program.log" >&2 2>/dev/null || true
    exit 1
}
source "$here/main_window.sh"

program_dir="$work/张三的工具/Prixolo"
mkdir -p "$(dirname "$program_dir")"
cp -r "$folder" "$program_dir"
touch "$work/requests.log"
python3 "$here/stand_in_service.py" 127.0.0.1 18080 "$work/requests.log" &
service_pid=$!
wait_for 10 bash -c 'exec 3<>/dev/tcp/127.0.0.1/18080' 2>/dev/null || fail "the stand-in did not listen"

# A Wine prefix of this case's own: Wine's server makes the program's sockets, so it must run
# in this network namespace too, not as the suite's shared server outside it.
own_prefix=$work/wine
export WINEPREFIX=$own_prefix
timeout 180 wineboot -i >/dev/null 2>&1 || fail "the Wine prefix could not be made"

# Wine finds the program's DLLs beside it only: no WINEPATH, as on a user's Windows.
(cd "$program_dir" && exec env -u WINEPATH wine ./prixolo.exe) >"$work/program.log" 2>&1 &
program_pid=$!
find_main_window
before=$(ink)
type_link_and_query 'https://item.jd.com/100012043978.html'

wait_for 30 grep -q 'GET /ext/productLinkSearch?group=items,prices&link=http://item.jd.com/100012043978.html&_=' \
    "$work/requests.log" || fail "the query did not reach the stand-in service"
wait_for 30 grep -q 'GET /img/item.png' "$work/requests.log" || fail "the picture was not asked for"
drawn() { (($(ink) > before + 300)); }
wait_for 20 drawn || fail "no price lines drawn in the price list ($(ink) ink pixels, $before before)"
wait_for 10 test -s "$program_dir/pic.PNG" || fail "no pic.PNG beside the program in $program_dir"
if [[ -n $screenshot ]]; then
    sleep 1
    save_window "$screenshot"
fi
echo "looked up: $(grep -c productLinkSearch "$work/requests.log") query, ink $before -> $(ink)"
