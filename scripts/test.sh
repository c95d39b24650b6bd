#!/usr/bin/env bash
# Installs what is missing, builds and runs every test headless: the full build, then the
# lookup library's tests again under AddressSanitizer and UndefinedBehaviorSanitizer; every fuzz
# target runs for 30 seconds first, so the test suites' summaries close the output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPRIXOLO_LOOKUP_ONLY=ON -DPRIXOLO_SANITIZE=ON
cmake --build build-asan -j2

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
bash scripts/fuzz.sh 30
ctest --test-dir build --output-on-failure --timeout 300
ctest --test-dir build-asan --output-on-failure --timeout 300
