#!/usr/bin/env bash
# Runs a Windows program of the build under Wine: CTest's emulator for the Windows test suites
# and the runner of the Windows end-to-end test. The Wine prefix is WINEPREFIX, which
# scripts/windows-test.sh makes private to the build folder; the program finds the Qt, libcurl
# and MinGW runtime DLLs through WINEPATH.
#
#   scripts/wine-run.sh PROGRAM.exe [ARGUMENT...]
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX names the Wine prefix to run in}"
: "${PRIXOLO_WINDOWS_PREFIX:?PRIXOLO_WINDOWS_PREFIX names the Windows libraries folder}"
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer prompts, no menu entries written into the host's desktop.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree=;winemenubuilder.exe=d}
case "$PRIXOLO_WINDOWS_PREFIX" in
    */x86_64-*) triple=x86_64-w64-mingw32 ;;
    *) triple=i686-w64-mingw32 ;;
esac
gcc_dir=$(dirname "$("$triple-g++-posix" -print-libgcc-file-name)")
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
WINEPATH="$(windows_path "$PRIXOLO_WINDOWS_PREFIX/bin");$(windows_path "$gcc_dir");$(windows_path "/usr/$triple/lib")"
export WINEPATH
exec wine "$@"
