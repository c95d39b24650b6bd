#!/usr/bin/env bash
# Installs what is missing, builds and starts Prixolo. When no price service listens on
# 127.0.0.1:18080 yet, starts ours there first and stops it again when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# The sponsor window's browser engine refuses to start as root inside its sandbox.
if [[ $(id -u) -eq 0 && -z "${QTWEBENGINE_CHROMIUM_FLAGS:-}" ]]; then
    export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox"
fi

listening() { (exec 3<>/dev/tcp/127.0.0.1/18080) 2>/dev/null; }

service_pid=""
stop_service() {
    if [[ -n "$service_pid" ]]; then
        kill -TERM "$service_pid" 2>/dev/null || true
        wait "$service_pid" 2>/dev/null || true
    fi
}
trap stop_service EXIT

if ! listening; then
    ./build/prixolo-service serve --listen 127.0.0.1:18080 &
    service_pid=$!
    for _ in $(seq 100); do
        listening && break
        kill -0 "$service_pid" 2>/dev/null || { echo "价格服务没能启动" >&2; exit 1; }
        sleep 0.1
    done
fi

status=0
./build/prixolo || status=$?
exit "$status"
