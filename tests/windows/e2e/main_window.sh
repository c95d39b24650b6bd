# shellcheck shell=bash
# Sourced by the Windows end-to-end cases: bounded waits, and the program's main window on the
# Xvfb display driven with xdotool and read by the pixels of the screen file
# (PRIXOLO_SCREEN_FILE). Needs `here`, the folder of this file, and a `fail` function.

# Polls a condition every 0.2 s for at most the given seconds.
wait_for() {
    local seconds=$1
    shift
    local tries=$((seconds * 5))
    while ((tries-- > 0)); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

# Waits (at most 90 s) for the main window and sets X, Y, WIDTH, HEIGHT (the window with the
# frame Wine draws itself without a window manager) and left, top (its client area of 653 by
# 310, at the bottom, centred).
find_main_window() {
    local window
    window=$(timeout 90 xdotool search --sync --onlyvisible --name '^PrixoloV0\.0\.2$' | head -n 1) ||
        fail "the main window did not come up"
    [[ -n $window ]] || fail "the main window did not come up"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    left=$((X + (WIDTH - 653) / 2))
    top=$((Y + HEIGHT - 310 - (WIDTH - 653) / 2))
    memo=("$((left + 266))" "$((top + 53))" 262 227)
}

# Pixels of text in the price list.
ink() { python3 "$here/screen.py" count "$PRIXOLO_SCREEN_FILE" "${memo[@]}"; }

# Types the link into the link box and clicks 查询趋势.
type_link_and_query() {
    xdotool mousemove --sync "$((left + 64 + 200))" "$((top + 8 + 10))" click 1
    sleep 0.5
    xdotool type --delay 30 "$1"
    xdotool mousemove --sync "$((left + 546 + 37))" "$((top + 244 + 12))" click 1
}

# Clicks 关注 and, in the dialog that opens, types the target price and presses Enter for 确定.
watch_shown_item() {
    xdotool mousemove --sync "$((left + 546 + 37))" "$((top + 176 + 12))" click 1
    local dialog
    dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^关注商品$' | head -n 1) ||
        fail "the watch dialog did not come up"
    eval "$(xdotool getwindowgeometry --shell "$dialog" | sed 's/^/dialog_/')"
    xdotool mousemove --sync "$((dialog_X + dialog_WIDTH / 2))" "$((dialog_Y + 40))" click 1
    sleep 0.3
    xdotool type --delay 30 "$1"
    xdotool key Return
    wait_for 30 bash -c "! xdotool search --onlyvisible --name '^关注商品\$' >/dev/null" ||
        fail "the watch dialog did not close after 确定"
}

# Closes the window as a user does from the keyboard: a click into the price list, which takes
# no action, for the focus, then Alt+F4.
close_main_window() {
    xdotool mousemove --sync "$((left + 266 + 100))" "$((top + 53 + 150))" click 1
    sleep 0.3
    xdotool key alt+F4
}

# The window as it is now, as a PNG picture.
save_window() {
    python3 "$here/screen.py" png "$PRIXOLO_SCREEN_FILE" "$X" "$Y" "$WIDTH" "$HEIGHT" "$1"
}

# The whole screen as it is now, for a look after a failure.
save_screen() {
    python3 "$here/screen.py" png "$PRIXOLO_SCREEN_FILE" 0 0 1024 768 "$1" || true
}
