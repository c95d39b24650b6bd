#!/usr/bin/env bash
# A lookup with Prixolo as the installer left it under Wine: the program started from the
# Start-menu shortcut's target, a JD link typed into it, the lookup answered by the installed
# prixolo-service.exe, which the program starts itself since nothing answers on its built-in
# loopback host, and which collects the item from a stand-in JD on 127.0.0.1 (a real saved page
# and price answer); the price lines must be drawn (pixels of the screen) and the service must
# still run after the window is closed.
#
# The service the installer enabled is stopped first, and the rules beside it are pointed at the
# stand-in (the shipped ones name the real shops, which this case must not reach).
#
#   installed_lookup.sh INSTALLED_FOLDER START_MENU_SHORTCUT WORK_FOLDER [SCREENSHOT.png]
#
# Run by scripts/windows-package-check.sh after its silent install, in the network namespace,
# Wine prefix and Xvfb display it set up (DISPLAY, PRIXOLO_SCREEN_FILE). With
# PRIXOLO_INSTALL_STARTED_NS (date +%s%N at the install's start) it also prints the time from
# there to the first shown record.
set -euo pipefail
installed=$1
shortcut=$2
work=$3
screenshot=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
shop_port=18081
link=https://item.jd.com/3888216.html
service=$installed/prixolo-service.exe
mkdir -p "$work"

shop_pid="" program_pid=""
cleanup() {
    [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
    [[ -n $shop_pid ]] && kill "$shop_pid" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    save_screen "$work/failed.png"
    echo "the screen: $work/failed.png" >&2
    echo "--- shop requests:" >&2
    cat "$work/shop.log" >&2 2>/dev/null || true
    echo "--- service log:" >&2
    tail -n 20 "$(dirname "$(winepath -u 'C:\users')")"/users/*/AppData/Local/Prixolo/service.log >&2 2>/dev/null || true
    exit 1
}
source "$here/main_window.sh"
milliseconds() { echo $(($(date +%s%N) / 1000000)); }
service_status() { timeout 60 wine "$service" status </dev/null >"$work/status.txt" 2>&1; }

# The shortcut's target, working folder and arguments, as the shell would start them.
mapfile -t link_fields < <(python3 "$here/shortcut.py" "$shortcut")
target=$(winepath -u "${link_fields[0]}" 2>/dev/null)
[[ $(realpath "$target") == $(realpath "$installed/prixolo.exe") ]] ||
    fail "the Start-menu shortcut starts ${link_fields[0]}, not the installed prixolo.exe"
[[ -z ${link_fields[2]} ]] || fail "the Start-menu shortcut passes arguments: ${link_fields[2]}"
start_in=$(winepath -u "${link_fields[1]:-$(dirname "${link_fields[0]}")}" 2>/dev/null)

touch "$work/shop.log"
python3 "$here/stand_in_shop.py" 127.0.0.1 "$shop_port" "$work/shop.log" &
shop_pid=$!
wait_for 10 bash -c "exec 3<>/dev/tcp/127.0.0.1/$shop_port" 2>/dev/null || fail "the stand-in shop did not listen"

timeout 60 wine "$service" stop </dev/null >"$work/stop.txt" 2>&1 ||
    fail "the enabled service did not stop: $(cat "$work/stop.txt")"
if service_status; then fail "the service still runs after stop"; fi
# Every shop URL to the stand-in (http://127.0.0.1:PORT/<host>/<path>), redirects to it only,
# and no pause between requests.
sed -E -e "s#https?://([A-Za-z0-9.-]+)/#http://127.0.0.1:$shop_port/\\1/#g" \
    -e 's/^min_gap_ms = [0-9]+/min_gap_ms = 1/' \
    -e 's/^redirect_domains = \[[^]]*\]/redirect_domains = ["127.0.0.1"]/' \
    "$installed/shops.toml" >"$work/shops.toml"
grep -q "^url = \"http://127.0.0.1:$shop_port/item.jd.com/{id}.html\"" "$work/shops.toml" ||
    fail "the JD rules could not be pointed at the stand-in shop"
cp "$work/shops.toml" "$installed/shops.toml"

(cd "$start_in" && exec wine "$target") >"$work/program.log" 2>&1 &
program_pid=$!
find_main_window
before=$(ink)
type_link_and_query "$link"
asked=$(milliseconds)

wait_for 60 grep -q '^GET /item.jd.com/3888216.html' "$work/shop.log" ||
    fail "the installed service did not fetch the item's page from the stand-in shop"
wait_for 30 grep -q '^GET /p.3.cn/prices/mgets?skuIds=J_3888216 ' "$work/shop.log" ||
    fail "the installed service did not ask the stand-in shop for the price"
drawn() { (($(ink) > before + 150)); }
wait_for 30 drawn || fail "no price lines drawn in the price list ($(ink) ink pixels, $before before)"
shown=$(milliseconds)
after=$(ink)
# What the service answered: the page's title and the answer's price, from the installed service.
answer=$(curl -sf --max-time 30 "http://127.0.0.1:18080/ext/productLinkSearch?group=items,prices&link=http://item.jd.com/3888216.html") ||
    fail "the installed service does not answer on 127.0.0.1:18080"
grep -q '"Price":"129.00"' <<<"$answer" || fail "the service's record has not the stand-in's price: $answer"
# The name as the page shows it (read off it by hand), which the service writes as \u escapes.
title=$(python3 -c 'print("".join("\\u%04x" % ord(c) for c in "【新年货】华为 畅享6 金色 移动联通电信4G手机 双卡双待"))')
grep -qiF "\"Title\":\"$title\"" <<<"$answer" || fail "the service's record has not the page's title: $answer"
if [[ -n $screenshot ]]; then
    sleep 1
    save_window "$screenshot"
fi

# The window closed as a user closes it; the service lives on.
close_main_window
wait_for 30 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "the program did not end after Alt+F4"
program_pid=
service_status || fail "the service does not run after the program closed: $(cat "$work/status.txt")"
grep -q '跟踪商品: 1' "$work/status.txt" || fail "the service does not track the item: $(cat "$work/status.txt")"

echo "installed lookup: ink $before -> $after, the record shown $((shown - asked)) ms after the click"
if [[ -n ${PRIXOLO_INSTALL_STARTED_NS:-} ]]; then
    echo "installed lookup: from the silent install's start to the first shown record: $((shown - PRIXOLO_INSTALL_STARTED_NS / 1000000)) ms"
fi
