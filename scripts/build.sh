#!/usr/bin/env bash
# Configures and builds the program, its tests and benchmarks in build/ (the preset default).
# Extra arguments go to the configure step, e.g. -DPriceServiceHost=prices.example.com.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-jobs.sh
cmake --preset default "$@"
cmake --build --preset default
