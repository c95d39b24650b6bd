# shellcheck shell=bash
# Sourced by the scripts that show Windows programs under Wine: start_xvfb starts an Xvfb display
# of their own on the first free number from 90 and exports DISPLAY and PRIXOLO_SCREEN_FILE, the
# screen as a file (XWD) the end-to-end cases read pixels from; stop_xvfb stops it again. The
# caller calls stop_xvfb from its exit trap.
xvfb_pid=
xvfb_dir=
start_xvfb() {
    xvfb_dir=$(mktemp -d)
    local n
    for n in $(seq 90 130); do
        [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
        Xvfb ":$n" -screen 0 1024x768x24 -fbdir "$xvfb_dir" -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
        if kill -0 "$xvfb_pid" 2>/dev/null && [[ -e /tmp/.X11-unix/X$n ]]; then
            export DISPLAY=:$n PRIXOLO_SCREEN_FILE=$xvfb_dir/Xvfb_screen0
            return 0
        fi
        xvfb_pid=
    done
    echo "no free X display for Xvfb" >&2
    return 1
}
stop_xvfb() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
    [[ -n $xvfb_dir ]] && rm -rf "$xvfb_dir"
    xvfb_dir=
}
