#!/usr/bin/env bash
# Screenshots of the Windows installer under Wine, for README: its pages as a user goes through
# them (the folder, the options with "开机后在后台收集价格", the end), in a fresh private prefix on
# an Xvfb display of this script's own; then the installed program after a lookup, taken by
# scripts/windows-package-check.sh. Runs in a network namespace of its own (needs root), as the
# check does. Writes docs/windows-setup-*.png and docs/windows-installed.png.
#
#   scripts/windows-installer-screenshots.sh [i686|x86_64]     (after scripts/windows-package.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-i686}
if [[ -z ${PRIXOLO_IN_OWN_NETWORK:-} ]]; then
    PRIXOLO_IN_OWN_NETWORK=1 exec unshare -n bash "$PWD/scripts/windows-installer-screenshots.sh" "$@"
fi
ip link set lo up
version=$(sed -n 's/^project(Prixolo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
setup=$PWD/build-windows-$arch/Prixolo-$version-$arch-setup.exe
[[ -f $setup ]] || {
    echo "windows-installer-screenshots: no $setup; run scripts/windows-package.sh $arch" >&2
    exit 1
}
work=$(mktemp -d)
export LC_ALL=C.UTF-8 WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
[[ $arch == i686 ]] && export WINEARCH=win32 || export WINEARCH=win64
source scripts/xvfb-display.sh
setup_pid=
cleanup() {
    [[ -n $setup_pid ]] && kill "$setup_pid" 2>/dev/null || true
    timeout 30 wineserver -k >/dev/null 2>&1 || true
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
start_xvfb
timeout 120 wineboot -i >/dev/null 2>&1
# Wine has none of the Chinese fonts a Chinese Windows has, which the installer's pages ask for
# (宋体, as NSIS's Chinese pages do) or fall back on: they are substituted by this machine's
# Chinese font, or the pages would show boxes.
cjk=$(fc-list :lang=zh family | cut -d, -f1 | grep -v Mono | sort | head -n 1)
[[ -n $cjk ]] || { echo "windows-installer-screenshots: no Chinese font (fonts-wqy-microhei)" >&2; exit 1; }
for face in 宋体 SimSun "MS Shell Dlg" "MS Shell Dlg 2"; do
    timeout 30 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
        /v "$face" /t REG_SZ /d "$cjk" /f >/dev/null
done

screen=tests/windows/e2e/screen.py
wine "$setup" >/dev/null 2>&1 &
setup_pid=$!
window=$(timeout 90 xdotool search --sync --onlyvisible --name 'Prixolo' | head -n 1)
[[ -n $window ]] || { echo "windows-installer-screenshots: the installer's window did not come up" >&2; exit 1; }
shoot() {
    xdotool mousemove 1023 767
    sleep 2
    eval "$(xdotool getwindowgeometry --shell "$window")"
    python3 "$screen" png "$PRIXOLO_SCREEN_FILE" "$X" "$Y" "$WIDTH" "$HEIGHT" "docs/windows-setup-$1.png"
    echo "docs/windows-setup-$1.png"
}
# Enter presses the page's default button, 下一步 and then 安装 and 完成.
next_page() {
    xdotool mousemove --sync 0 0 windowactivate --sync "$window" 2>/dev/null || true
    xdotool key --window "$window" Return
}
shoot folder
next_page
shoot options
next_page
# The end page, once the files are in (bounded by the wait in shoot and this one).
for _ in $(seq 60); do
    [[ -f $WINEPREFIX/drive_c/Program\ Files/Prixolo/uninstall.exe || -n $(find "$WINEPREFIX/drive_c/users" -path '*Programs/Prixolo/uninstall.exe' 2>/dev/null) ]] && break
    sleep 0.5
done
shoot finish
timeout 30 wineserver -k >/dev/null 2>&1 || true
setup_pid=

[[ -n ${PRIXOLO_SETUP_PAGES_ONLY:-} ]] && exit 0
PRIXOLO_INSTALLED_SCREENSHOT=$PWD/docs/windows-installed.png bash scripts/windows-package-check.sh "$arch" |
    grep -E 'installed lookup|all passed|FAIL'
echo "docs/windows-installed.png"
