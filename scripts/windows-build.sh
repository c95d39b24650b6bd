#!/usr/bin/env bash
# Builds Prixolo for Windows from Debian alone: the libraries (scripts/windows-toolchain.sh and,
# for the price service, scripts/windows-service-libs.sh, cached in ~/.cache/prixolo-windows),
# then the program, its modules and prixolo-service.exe with the preset windows-ARCH, then the
# self-contained folder and its zip:
#     build-windows-ARCH/Prixolo-<version>-ARCH/   and   build-windows-ARCH/Prixolo-<version>-ARCH.zip
#
#   scripts/windows-build.sh [i686|x86_64] [TARGET...]
#
# i686, the 32-bit program, is the default; it also runs on 64-bit Windows. More targets (the
# test suites) may follow the architecture. Prints the libraries' folder on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-i686}
shift || true
source scripts/build-jobs.sh
built=$(bash scripts/windows-toolchain.sh "$arch" | tail -n 1)
# The folder's stable name, so that CMake's cached paths outlive a new recipe.
prefix=$(dirname "$built")/$arch-current
service_prefix=$(bash scripts/windows-service-libs.sh "$arch" | tail -n 1)
# pkg-config's answers, which CMake keeps in its cache, name the libraries' hashed folders; after
# a new recipe they name folders that are gone. Such a cache is made again (the objects stay).
cache=build-windows-$arch/CMakeCache.txt
if [[ -f $cache ]] && grep -oE "$(dirname "$built")/(service-)?$arch-[0-9a-f]{16}" "$cache" |
    grep -qvx -e "$built" -e "$service_prefix"; then
    echo "windows-build: the libraries' folders changed; configuring build-windows-$arch anew" >&2
    rm -f "$cache"
fi
cmake --preset "windows-$arch" -DPRIXOLO_WINDOWS_PREFIX="$prefix" \
    -DPRIXOLO_WINDOWS_SERVICE_PREFIX="$service_prefix" >&2
cmake --build --preset "windows-$arch" --target prixolo_windows_folder "$@" >&2
echo "$prefix"
