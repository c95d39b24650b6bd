#!/usr/bin/env bash
# Installs what is missing, builds and starts Prixolo. When no price service listens on
# 127.0.0.1:18080 yet, starts ours there in the background first and leaves it collecting after
# the program ends (`./build/prixolo-service status` shows it, `... stop` stops it).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-jobs.sh
bash scripts/install-deps.sh
# Only what runs here, so the window comes sooner; scripts/test.sh builds the rest.
cmake --preset default
cmake --build --preset default --target prixolo prixolo_browser prixolo_chart prixolo_watch_module prixolo-service
# The sponsor window's browser engine refuses to start as root inside its sandbox.
if [[ $(id -u) -eq 0 && -z "${QTWEBENGINE_CHROMIUM_FLAGS:-}" ]]; then
    export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox"
fi

listening() { (exec 3<>/dev/tcp/127.0.0.1/18080) 2>/dev/null; }

if ! listening; then
    # Returns once the service listens, or fails with its own message.
    ./build/prixolo-service serve --detach --listen 127.0.0.1:18080 ||
        { echo "价格服务没能启动" >&2; exit 1; }
fi

status=0
./build/prixolo || status=$?
exit "$status"
