#!/usr/bin/env bash
# Makes the Windows libraries the price service is cross-built against, beside those of
# scripts/windows-toolchain.sh and in a cache of its own, so that a change here never rebuilds Qt:
# SQLite and libxml2 built static from Debian's source packages, and the header-only libraries
# the service uses (Boost.Asio/Beast, toml++, CLI11, nlohmann-json) taken from Debian's own
# headers. The result goes to
#     ~/.cache/prixolo-windows/service-<arch>-<hash>   (PRIXOLO_WINDOWS_CACHE for another root)
# where the hash covers this recipe and the versions of the sources, headers and compilers;
# service-<arch>-current points at it. Prints the folder on its last line.
#
#   bash scripts/windows-service-libs.sh i686|x86_64
set -euo pipefail

arch=${1:-}
case "$arch" in
    i686 | x86_64) ;;
    *)
        echo "usage: $0 i686|x86_64" >&2
        exit 2
        ;;
esac
repo=$(cd "$(dirname "$0")/.." && pwd)
root=${PRIXOLO_WINDOWS_CACHE:-$HOME/.cache/prixolo-windows}
cores=$(nproc)
jobs=${PRIXOLO_WINDOWS_JOBS:-$((cores < 8 ? cores : 8))}
triple=$arch-w64-mingw32
if [[ $arch == i686 ]]; then mingw_arch=i686; else mingw_arch=x86-64; fi

packages=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix dpkg-dev tcl libboost1.74-dev
    libtomlplusplus-dev libcli11-dev nlohmann-json3-dev)
source_packages=(sqlite3 libxml2)
header_packages=(libboost1.74-dev libtomlplusplus-dev libcli11-dev nlohmann-json3-dev)

say() { printf 'windows-service-libs: %s\n' "$*" >&2; }

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    if ((${#missing[@]})); then
        say "installing ${missing[*]}"
        apt-get update -q >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
            "${missing[@]}" >&2
    fi
}

source_versions() {
    for p in "${source_packages[@]}"; do
        apt-get source --print-uris -qq "$p" | awk '/\.dsc'"'"'/ {print $2}'
    done
}

recipe_hash() {
    {
        grep -vE '^[[:space:]]*(#|$)' "$repo/scripts/windows-service-libs.sh"
        source_versions
        dpkg-query -W "g++-mingw-w64-$mingw_arch-posix" mingw-w64-common "${header_packages[@]}"
    } | sha256sum | cut -c1-16
}

fetch_sources() {
    mkdir -p "$root/sources"
    cd "$root/sources"
    for dsc in $(source_versions); do
        local name=${dsc%%_*} version=${dsc#*_}
        version=${version%.dsc}
        local upstream=${version#*:}
        upstream=${upstream%-*}
        if [[ ! -d $name-$upstream ]]; then
            say "fetching $name $version"
            apt-get source -q "$name=$version" >&2
        fi
    done
    cd - >/dev/null
}

source_dir() { ls -d "$root/sources/$1"-[0-9]*/ | sort -V | tail -1 | sed 's:/$::'; }

cross_cc() {
    local cc=$triple-gcc-posix
    command -v ccache >/dev/null && cc="ccache $cc"
    echo "$cc"
}

# The amalgamation is generated natively (it needs tclsh), then compiled once for Windows.
build_sqlite() {
    say "building sqlite"
    local dir=$work/sqlite cc
    cc=$(cross_cc)
    cp -a "$(source_dir sqlite3)" "$dir"
    (
        cd "$dir"
        ./configure --disable-tcl >/dev/null
        make sqlite3.c
        $cc -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_DEFAULT_WAL_SYNCHRONOUS=1 \
            -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_OMIT_LOAD_EXTENSION -c sqlite3.c -o sqlite3.o
        $triple-ar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
        cp sqlite3.h sqlite3ext.h "$prefix/include/"
    ) >"$logs/sqlite.log" 2>&1
}

# HTML parsing from UTF-8 only (the service decodes pages itself): no iconv, no network.
build_libxml2() {
    say "building libxml2"
    local dir=$work/libxml2 cc
    cc=$(cross_cc)
    cp -a "$(source_dir libxml2)" "$dir"
    (
        cd "$dir"
        autoreconf -fi
        CC="$cc" CFLAGS=-O2 ./configure --host="$triple" --prefix="$prefix" --disable-shared \
            --enable-static --without-python --without-iconv --without-icu --without-lzma \
            --without-zlib --without-http --without-ftp --without-modules --without-debug \
            --without-readline --without-history
        make -j "$jobs" libxml2.la
        make install-libLTLIBRARIES install-pkgconfigDATA
        make -C include install
    ) >"$logs/libxml2.log" 2>&1
}

# Debian's headers serve MinGW as well; linked, not copied, as they do not depend on the target.
install_headers() {
    say "linking the header-only libraries"
    ln -sfn /usr/include/boost "$prefix/include/boost"
    ln -sfn /usr/include/toml++ "$prefix/include/toml++"
    ln -sfn /usr/include/CLI "$prefix/include/CLI"
    ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"
    mkdir -p "$prefix/lib/cmake"
    cp -a /usr/share/cmake/CLI11 /usr/share/cmake/nlohmann_json "$prefix/lib/cmake/"
    # Debian's Boost config files name its Linux libraries; FindBoost's header search is all the
    # service needs.
    cat >"$prefix/lib/pkgconfig/tomlplusplus.pc" <<EOF
prefix=$prefix
includedir=\${prefix}/include

Name: tomlplusplus
Description: TOML config file parser and serializer for C++, header-only
Version: $(dpkg-query -W -f='${Version}' libtomlplusplus-dev | sed 's/+.*//')
Cflags: -I\${includedir} -DTOML_HEADER_ONLY=1
EOF
}

install_missing
hash=$(recipe_hash)
prefix=$root/service-$arch-$hash
if [[ -f $prefix/.complete ]]; then
    say "cached: $prefix"
else
    start=$(date +%s)
    fetch_sources
    rm -rf "$prefix" "$root/work-service-$arch"
    work=$root/work-service-$arch
    logs=$work/logs
    mkdir -p "$prefix/include" "$prefix/lib/pkgconfig" "$logs"
    trap 'say "failed; the logs are in $logs"' ERR
    build_sqlite
    build_libxml2
    install_headers
    trap - ERR
    rm -rf "$work"
    find "$root" -maxdepth 1 -name "service-$arch-*" ! -name "service-$arch-$hash" \
        ! -name "service-$arch-current" -exec rm -rf {} +
    echo "$hash" >"$prefix/.complete"
    say "built in $(($(date +%s) - start)) s: $prefix"
fi
ln -sfn "service-$arch-$hash" "$root/service-$arch-current"
echo "$prefix"
