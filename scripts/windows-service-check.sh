#!/usr/bin/env bash
# Runs the Windows price service of the shippable folder under Wine, in a fresh private prefix,
# and checks what Windows does differently from Linux: serve --detach returns once the background
# process listens and it answers HTTP; a second start is refused by the claim; a second serving
# process on the same database (under a folder named 张三) is refused by the database lock; status
# reports it; stop ends it within its bound through its stop event; afterwards status says it does
# not run. A service that cannot act on its stop event (its Wine process stopped) is ended by
# force past the bound. The database file is known by its identity, whatever its spelling: one
# replaced under the service makes it unhealthy. The admin commands' CSV paths under a folder named
# 张三 are read as such (export, then import). Wine and the service are stopped on every way out.
#
#   scripts/windows-service-check.sh [i686|x86_64]     (after scripts/windows-build.sh)
set -Eeuo pipefail
# A step that fails says which: set -e alone would end the script without a word.
trap 'echo "windows-service-check.sh: failed (status $?) at line $LINENO: $BASH_COMMAND" >&2' ERR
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
# The Unix processes Wine runs this prefix's background service in.
service_processes() {
    local process
    for process in /proc/[0-9]*; do
        # A process may end while it is read.
        { tr '\0' ' ' <"$process/cmdline"; } 2>/dev/null | grep -q 'prixolo-service\.exe.* serve' ||
            continue
        { tr '\0' '\n' <"$process/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" ||
            continue
        echo "${process#/proc/}"
    done
}
stop_everything() {
    local process
    for process in $(service_processes); do kill -CONT "$process" 2>/dev/null || true; done
    timeout 30 wine "$service" stop --wait 10 >/dev/null 2>&1 </dev/null || true
    timeout 30 wineserver -k >/dev/null 2>&1 || true
}
trap stop_everything EXIT

if ! timeout 600 wineboot -i >/dev/null 2>&1; then
    echo "windows-service-check.sh: making the Wine prefix failed or took over 600 s" >&2
    exit 1
fi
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
pid_file_gone() { ! ls "$WINEPREFIX"/drive_c/users/*/AppData/Local/Prixolo/service.pid 2>/dev/null; }
check "the pid file is gone" pid_file_gone

# A service that cannot act on its stop event: its Wine process is stopped.
run "$work/detach-blocked.txt" serve --detach --listen "127.0.0.1:$port" --database "$database" ||
    cat "$work/detach-blocked.txt" >&2
blocked=$(service_processes)
check "the background service's Wine process is found" test -n "$blocked"
for process in $blocked; do kill -STOP "$process"; done
check "stop ends it by force past the bound" run "$work/forced.txt" stop --wait 2
check "stop says it ended it by force" grep -q '秒内没有停止, 已强制结束' "$work/forced.txt"
no_service_process() { # within 10 s: Wine may end the Unix process just after the Windows one
    local tries
    for tries in {1..50}; do
        [[ -z $(service_processes) ]] && return 0
        sleep 0.2
    done
    return 1
}
check "the forced service's Wine process is gone" no_service_process
check "after the forced end the pid file is gone" pid_file_gone
for process in $blocked; do kill -CONT "$process" 2>/dev/null || true; done

# The database's identity, under two spellings of paths: a file replaced under the service (here
# from the Unix side, which Windows' sharing rules do not see) leaves it unhealthy.
health() { curl -s -m 10 -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/health"; }
identity_case() { # the spelling the service is given, another database beside it, their Unix files
    local spelling=$1 other=$2 file=$3 other_file=$4
    mkdir -p "$(dirname "$file")"
    run "$work/identity-start.txt" serve --detach --listen "127.0.0.1:$port" --database "sqlite:$spelling" ||
        cat "$work/identity-start.txt" >&2
    check "$spelling: healthy as started" test "$(health)" = 200
    check "$spelling: a second database beside it" \
        run "$work/identity-other.txt" track --database "sqlite:$other" https://item.jd.com/100012345678.html
    mv -f "$other_file" "$file"
    check "$spelling: unhealthy once its file was replaced" test "$(health)" = 503
    run "$work/identity-stop.txt" stop --wait 20 || cat "$work/identity-stop.txt" >&2
}
# Another spelling of the file the first service used: slashes, a small drive letter, capitals.
identity_case 'c:/张三/Prices.SQLITE' 'C:\张三\other.sqlite' \
    "$WINEPREFIX/drive_c/张三/prices.sqlite" "$WINEPREFIX/drive_c/张三/other.sqlite"
identity_case 'C:\plain\prices.sqlite' 'C:\plain\other.sqlite' \
    "$WINEPREFIX/drive_c/plain/prices.sqlite" "$WINEPREFIX/drive_c/plain/other.sqlite"

# The admin commands' CSV paths under C:\用户\张三: what one database exports, another imports whole.
folder='C:\用户\张三'
mkdir -p "$WINEPREFIX/drive_c/用户/张三"
printf 'https://item.jd.com/100012345678.html,1700000000,12.50\nhttps://item.jd.com/100012345678.html,1700086400,11.00\n' \
    >"$WINEPREFIX/drive_c/用户/张三/源.csv"
check "import reads a CSV under 张三" run "$work/import-first.txt" import "$folder\\源.csv" --database "sqlite:$folder\\甲.sqlite"
check "it imported both rows" grep -q '导入 2 行, 拒绝 0 行' "$work/import-first.txt"
export_to() { # database, Unix file for the CSV
    timeout 90 wine "$service" export --database "$1" >"$2" 2>"$work/export-errors.txt" </dev/null
}
check "export writes the CSV into 张三" export_to "sqlite:$folder\\甲.sqlite" "$WINEPREFIX/drive_c/用户/张三/价格.csv"
check "import reads the exported CSV back" run "$work/import-again.txt" import "$folder\\价格.csv" --database "sqlite:$folder\\乙.sqlite"
check "it imported both rows again" grep -q '导入 2 行, 拒绝 0 行' "$work/import-again.txt"
export_to "sqlite:$folder\\乙.sqlite" "$work/again.csv" || true
check "the second database exports the same CSV" cmp -s "$WINEPREFIX/drive_c/用户/张三/价格.csv" "$work/again.csv"

if ((failures)); then
    echo "windows-service-check: $failures failed; outputs in $work" >&2
    exit 1
fi
echo "windows-service-check: all passed"
