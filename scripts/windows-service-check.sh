#!/usr/bin/env bash
# Runs the Windows price service of the shippable folder under Wine, in a fresh private prefix,
# and checks what Windows does differently from Linux: serve --detach returns once the background
# process listens and it answers HTTP; a second start is refused by the claim; a second serving
# process on the same database (under a folder named 张三) is refused by the database lock; status
# reports it; stop ends it within its bound through its stop event; afterwards status says it does
# not run. Wine and the service are stopped on every way out.
#
#   scripts/windows-service-check.sh [i686|x86_64]     (after scripts/windows-build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-i686}
version=$(sed -n 's/^project(Prixolo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
folder=$PWD/build-windows-$arch/Prixolo-$version-$arch
service=$folder/prixolo-service.exe
[[ -f $service ]] || {
    echo "windows-service-check: no $service; run scripts/windows-build.sh $arch" >&2
    exit 1
}
work=$PWD/build-windows-$arch/service-check
rm -rf "$work"
mkdir -p "$work"
# Wine reads the Unix command line in the locale's charset: UTF-8, or 张三 arrives garbled.
export LC_ALL=C.UTF-8
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
[[ $arch == i686 ]] && export WINEARCH=win32 || export WINEARCH=win64

failures=0
check() { # description, then the command; its status decides
    local what=$1
    shift
    if "$@"; then
        echo "windows-service-check: ok   $what"
    else
        echo "windows-service-check: FAIL $what" >&2
        failures=$((failures + 1))
    fi
}
# The background service keeps the Unix descriptors of the Wine process that started it, so every
# run's output goes to a file, never to a pipe someone waits on.
run() { # output-file, then the arguments; bounded
    local out=$1
    shift
    timeout 90 wine "$service" "$@" >"$out" 2>&1 </dev/null
}
stop_everything() {
    timeout 30 wine "$service" stop --wait 10 >/dev/null 2>&1 </dev/null || true
    timeout 30 wineserver -k >/dev/null 2>&1 || true
}
trap stop_everything EXIT

timeout 120 wineboot -i >/dev/null 2>&1
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
database='sqlite:C:\张三\prices.sqlite'

started=$(date +%s%N)
check "serve --detach returns once it listens" \
    run "$work/detach.txt" serve --detach --listen "127.0.0.1:$port" --database "$database"
echo "windows-service-check: serve --detach took $((($(date +%s%N) - started) / 1000000)) ms"
grep -q '已在后台启动' "$work/detach.txt" || cat "$work/detach.txt" >&2
check "the background service answers HTTP" \
    curl -sf -m 10 -o "$work/shops.json" "http://127.0.0.1:$port/api/v1/shops"
check "the database folder 张三 was made with its name" test -d "$WINEPREFIX/drive_c/张三"
check "a second serve --detach is refused" \
    bash -c "$(declare -f run); service='$service'; ! run '$work/again.txt' serve --detach --listen 127.0.0.1:0"
check "the refusal names the running service" grep -q '已在运行' "$work/again.txt"
check "a second serving process on the database is refused by its lock" \
    bash -c "timeout 30 wine '$service' serve --listen 127.0.0.1:0 --database '$database' >'$work/locked.txt' 2>&1 </dev/null; test \$? -eq 1"
check "the lock's refusal names the holder" grep -q '只能由一个服务进程使用' "$work/locked.txt"
check "status says it runs" run "$work/status.txt" status
check "status names the address" grep -q "127.0.0.1:$port" "$work/status.txt"
check "stop ends it within the bound" run "$work/stop.txt" stop --wait 20
check "status after stop says it does not run (exit 3)" \
    bash -c "$(declare -f run); service='$service'; run '$work/after.txt' status; test \$? -eq 3"
check "the pid file is gone" \
    bash -c "! ls '$WINEPREFIX'/drive_c/users/*/AppData/Local/Prixolo/service.pid 2>/dev/null"

if ((failures)); then
    echo "windows-service-check: $failures failed; outputs in $work" >&2
    exit 1
fi
echo "windows-service-check: all passed"
