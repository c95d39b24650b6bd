#!/usr/bin/env bash
# Packs the browser helper Prixolo 助手 (extension/) into build-helper/prixolo-helper-<version>.zip:
# unzipped, it is the folder Chrome's or Edge's "load unpacked" takes; the file is also what an
# extension store takes.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(python3 -c 'import json; print(json.load(open("extension/manifest.json"))["version"])')
mkdir -p build-helper
zip="build-helper/prixolo-helper-$version.zip"
rm -f "$zip"
(cd extension && python3 -m zipfile -c "../$zip" manifest.json ./*.js ./*.html icons)
echo "$zip"
