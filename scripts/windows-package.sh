#!/usr/bin/env bash
# Makes the Windows installer and the portable zip from the self-contained folder that
# scripts/windows-build.sh made, with NSIS (Debian's nsis, installed when missing):
#     build-windows-ARCH/Prixolo-<version>-ARCH-setup.exe   and   build-windows-ARCH/Prixolo-<version>-ARCH.zip
#
#   scripts/windows-package.sh [i686|x86_64]
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-i686}
if ! command -v makensis >/dev/null; then
    apt-get update -q >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends nsis >&2
fi
version=$(sed -n 's/^project(Prixolo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
build=$PWD/build-windows-$arch
folder=$build/Prixolo-$version-$arch
[[ -f $folder/prixolo.exe && -f $folder/prixolo-service.exe ]] || {
    echo "windows-package: no complete $folder; run scripts/windows-build.sh $arch" >&2
    exit 1
}
setup=$build/Prixolo-$version-$arch-setup.exe
makensis -V2 -DVERSION="$version" -DARCH="$arch" -DFOLDER="$folder" -DICON="$build/prixolo.ico" \
    -DOUTFILE="$setup" packaging/windows/prixolo.nsi >&2
echo "$setup ($(du -h "$setup" | cut -f1)), $folder.zip ($(du -h "$folder.zip" | cut -f1))"
