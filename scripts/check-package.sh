#!/usr/bin/env bash
# Checks the Debian package scripts/package.sh built: its file list, the desktop entry and the
# AppStream metadata through their validators, the programs' versions and lintian (no errors;
# the warnings are printed). Installing it is left to a real Debian system.
#
#   scripts/check-package.sh [DEB]        (default: the one in build-package/)
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(Prixolo VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
deb=${1:-build-package/prixolo_${version}_amd64.deb}
[[ -f $deb ]] || { echo "no package $deb: run scripts/package.sh" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "check-package: $*" >&2
    failed=1
}

dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
expected=(
    /usr/bin/prixolo
    /usr/bin/prixolo-service
    /usr/lib/x86_64-linux-gnu/prixolo/prixolo-browser.so
    /usr/lib/x86_64-linux-gnu/prixolo/prixolo-chart.so
    /usr/lib/x86_64-linux-gnu/prixolo/prixolo-watch.so
    /usr/share/prixolo/shops.toml
    /usr/share/prixolo/browser-helper/manifest.json
    /usr/share/prixolo/browser-helper/content.js
    /usr/share/prixolo/browser-helper/icons/icon-128.png
    /usr/lib/systemd/user/prixolo-service.service
    /usr/share/applications/prixolo.desktop
    /usr/share/icons/hicolor/scalable/apps/prixolo.svg
    /usr/share/metainfo/org.prixolo.Prixolo.metainfo.xml
    /usr/share/man/man1/prixolo.1.gz
    /usr/share/man/man1/prixolo-service.1.gz
    /usr/share/doc/prixolo/copyright
    /usr/share/doc/prixolo/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/prixolo.png")
done
for file in "${expected[@]}"; do
    grep -qxF "$file" "$work/files" || fail "missing $file"
done
# Nothing of the build (tests, static libraries, headers) rides along.
if grep -E '\.(a|h)$|/include/|test' "$work/files"; then fail "files that belong to the build"; fi

dpkg-deb --field "$deb" Package Version Depends
[[ $(dpkg-deb --field "$deb" Version) == "$version" ]] || fail "package version is not $version"
depends=$(dpkg-deb --field "$deb" Depends)
for library in libqt6widgets6 libcurl4 libsqlite3-0 libqt6webenginecore6-bin; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library"
done

dpkg-deb --extract "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/prixolo.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.prixolo.Prixolo.metainfo.xml" ||
    fail "AppStream metadata"
for program in prixolo prixolo-service; do
    shown=$(QT_QPA_PLATFORM=offscreen "$work/root/usr/bin/$program" --version)
    [[ $shown == "$program $version" ]] || fail "$program --version says '$shown'"
done
# The headless service needs no Qt at all: a server without a desktop installs it as it is.
if readelf -d "$work/root/usr/bin/prixolo-service" | grep -E 'NEEDED.*lib(Qt|jpeg|gif)'; then
    fail "prixolo-service links Qt or the picture codecs"
fi
grep -q "^ExecStart=/usr/bin/prixolo-service " \
    "$work/root/usr/lib/systemd/user/prixolo-service.service" || fail "the unit's ExecStart"

# Errors fail the check; warnings are listed for the record.
lintian --fail-on error "$deb" || fail "lintian"

((failed == 0)) && echo "check-package: $deb is fine"
exit "$failed"
