#!/usr/bin/env bash
# Takes docs/helper-panel-jd.png and docs/helper-panel-taobao.png: the browser helper's panel on
# the saved JD and Taobao pages, while its tests run (build/prixolo-service and npm ci needed).
set -euo pipefail
cd "$(dirname "$0")/.."
PRIXOLO_SCREENSHOTS=1 node --test tests/extension/helper.test.mjs
