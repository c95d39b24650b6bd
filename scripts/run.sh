#!/usr/bin/env bash
# Installs what is missing, builds and starts Prixolo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# The sponsor window's browser engine refuses to start as root inside its sandbox.
if [[ $(id -u) -eq 0 && -z "${QTWEBENGINE_CHROMIUM_FLAGS:-}" ]]; then
    export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox"
fi
exec ./build/prixolo
