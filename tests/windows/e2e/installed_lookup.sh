#!/usr/bin/env bash
# A lookup, a watch and an alert with Prixolo as the installer left it under Wine: the program
# started from the Start-menu shortcut's target, a JD link typed into it, the lookup answered by
# the installed prixolo-service.exe, which the program starts itself since nothing answers on its
# built-in loopback host, and which collects the item from a stand-in JD on 127.0.0.1 (a real
# saved page and price answer); the price lines must be drawn (pixels of the screen) and the
# service must still run after the window is closed.
#
# Then the user runs the service by hand with a short interval, starts the program again, looks
# up a second item and watches it through 关注 with a target price; the stand-in's price falls
# below it, the service raises the alert, the program takes it and the tray's message comes up
# with its text drawn; after the window closes again the service goes on collecting the item.
#
# The service the installer enabled is stopped first, and the rules beside it are pointed at the
# stand-in (the shipped ones name the real shops, which this case must not reach).
#
#   installed_lookup.sh INSTALLED_FOLDER START_MENU_SHORTCUT WORK_FOLDER [SCREENSHOT.png]
#
# Run by scripts/windows-package-check.sh after its silent install, in the network namespace,
# Wine prefix and Xvfb display it set up (DISPLAY, PRIXOLO_SCREEN_FILE). With
# PRIXOLO_INSTALL_STARTED_NS (date +%s%N at the install's start) it also prints the time from
# there to the first shown record. Every wait is bounded; a failure keeps the screen as
# WORK_FOLDER/failed.png, the tray's message is kept as WORK_FOLDER/tray-message.png.
set -euo pipefail
installed=$1
shortcut=$2
work=$3
screenshot=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
shop_port=18081
link=https://item.jd.com/3888216.html
watched_sku=100012043978
watched_link=https://item.jd.com/$watched_sku.html
price_file=$work/price-cut.txt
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
api() { curl -sf --max-time 10 "$@"; }
watches() { api --get --data-urlencode "link=$watched_link" http://127.0.0.1:18080/api/v1/watches || true; }
watched() { watches | grep -q '"target_price":"100.00"'; }
alerts() { api 'http://127.0.0.1:18080/api/v1/alerts?after=0&limit=100' || true; }
alerted() { alerts | grep -q '"kind":"below_target"'; }
claimed() { alerts | grep -q '"kind":"below_target".*"shown":true'; }
# The tray's balloon: a window the system's tray (Wine's explorer.exe) opens beside its own.
tray_windows() { xdotool search --onlyvisible --classname '^explorer\.exe$' 2>/dev/null | sort; }
balloon_shown() {
    balloon=$(comm -13 <(echo "$tray_windows_before") <(tray_windows) | head -n 1)
    [[ -n $balloon ]]
}
collections() { grep -c "^GET /p.3.cn/prices/mgets?skuIds=J_$watched_sku " "$work/shop.log"; }
collected_again() { (($(collections) > looks)); }

# The shortcut's target, working folder and arguments, as the shell would start them.
mapfile -t link_fields < <(python3 "$here/shortcut.py" "$shortcut")
target=$(winepath -u "${link_fields[0]}" 2>/dev/null)
[[ $(realpath "$target") == $(realpath "$installed/prixolo.exe") ]] ||
    fail "the Start-menu shortcut starts ${link_fields[0]}, not the installed prixolo.exe"
[[ -z ${link_fields[2]} ]] || fail "the Start-menu shortcut passes arguments: ${link_fields[2]}"
start_in=$(winepath -u "${link_fields[1]:-$(dirname "${link_fields[0]}")}" 2>/dev/null)

touch "$work/shop.log"
rm -f "$price_file"
python3 "$here/stand_in_shop.py" 127.0.0.1 "$shop_port" "$work/shop.log" "$price_file" &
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
lookup_ink="$before -> $(ink)"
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

# The watch list and an alert: the user runs the service by hand with a short interval (the
# program and the Startup shortcut start it with the default of hours), so an item is looked at
# again seconds after each look; the program, started again, finds it answering.
timeout 60 wine "$service" stop </dev/null >"$work/stop.txt" 2>&1 ||
    fail "the service did not stop: $(cat "$work/stop.txt")"
timeout 60 wine "$service" serve --detach --interval 3 </dev/null >"$work/serve.txt" 2>&1 ||
    fail "the service did not start with a short interval: $(cat "$work/serve.txt")"
(cd "$start_in" && exec wine "$target") >>"$work/program.log" 2>&1 &
program_pid=$!
find_main_window
before=$(ink)
type_link_and_query "$watched_link"
wait_for 60 grep -q "^GET /item.jd.com/$watched_sku.html" "$work/shop.log" ||
    fail "the service did not fetch the second item's page"
wait_for 30 drawn || fail "no price lines drawn for the second item ($(ink) ink pixels, $before before)"
watch_shown_item 100.00
wait_for 30 watched || fail "the service has no watch of the item with the target 100.00: $(watches)"
tray_windows_before=$(tray_windows)
echo 99.00 >"$price_file"
cut=$(milliseconds)
wait_for 60 alerted || fail "the service raised no alert for the price cut: $(alerts)"
raised=$(milliseconds)
# The program asks for new alerts once a minute, and claims those it shows.
wait_for 90 claimed || fail "the program did not take the alert within 90 s: $(alerts)"
wait_for 30 balloon_shown || fail "no tray message came up for the alert"
told=$(milliseconds)
eval "$(xdotool getwindowgeometry --shell "$balloon" | sed 's/^/balloon_/')"
balloon_box=("$balloon_X" "$balloon_Y" "$balloon_WIDTH" "$balloon_HEIGHT")
# Its title and text drawn: the item's name and "已降到目标价:129.00元 → 99.00元".
sleep 0.5
balloon_ink=$(python3 "$here/screen.py" count "$PRIXOLO_SCREEN_FILE" "${balloon_box[@]}")
((balloon_ink > 300)) || fail "the tray message shows no text ($balloon_ink ink pixels in ${balloon_box[*]})"
python3 "$here/screen.py" png "$PRIXOLO_SCREEN_FILE" "${balloon_box[@]}" "$work/tray-message.png"

# Closed again, the service goes on collecting the watched item.
close_main_window
wait_for 30 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "the program did not end after Alt+F4"
program_pid=
looks=$(collections)
wait_for 30 collected_again ||
    fail "the service stopped collecting after the program closed"
service_status || fail "the service does not run after the program closed: $(cat "$work/status.txt")"
echo "installed lookup: ink $lookup_ink, the record shown $((shown - asked)) ms after the click"
echo "installed watch: the alert raised $((raised - cut)) ms after the price cut, shown in the tray $((told - raised)) ms later ($balloon_ink ink pixels)"
if [[ -n ${PRIXOLO_INSTALL_STARTED_NS:-} ]]; then
    echo "installed lookup: from the silent install's start to the first shown record: $((shown - PRIXOLO_INSTALL_STARTED_NS / 1000000)) ms"
fi
