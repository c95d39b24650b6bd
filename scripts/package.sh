#!/usr/bin/env bash
# Builds the Debian package build-package/prixolo_<version>_amd64.deb: the program, its two
# modules and the service in Release under /usr (the preset package, no tests or benchmarks),
# packed by CPack. Compiles through ccache when it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-jobs.sh

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake --preset package "${launcher[@]}" "$@"
cmake --build --preset package
rm -f build-package/prixolo_*.deb
(cd build-package && cpack -G DEB)
ls build-package/prixolo_*_amd64.deb
