#!/usr/bin/env bash
# Installs what is missing, builds and runs every test headless: the full build, then the
# lookup library's tests again under AddressSanitizer and UndefinedBehaviorSanitizer; every fuzz
# target runs for 30 seconds first, so the test suites' summaries close the output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh

cmake --preset asan
cmake --build --preset asan

bash scripts/fuzz.sh 30
ctest --preset default
ctest --preset asan
