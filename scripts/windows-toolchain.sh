#!/usr/bin/env bash
# Makes the Windows libraries the program is cross-built against, for i686 or x86_64, from
# Debian's archive alone: the MinGW-w64 compilers and Wine from apt, and Qt (base and charts),
# libcurl (Schannel, zlib), PCRE, libjpeg-turbo, giflib, GoogleTest and cpp-httplib built from
# Debian's own source packages. The result goes to
#     ~/.cache/prixolo-windows/<arch>-<hash>        (PRIXOLO_WINDOWS_CACHE for another root)
# where the hash covers this recipe, the toolchain files and the versions of the sources and of
# the compilers; <arch>-current points at it. A folder whose hash matches is used as it is.
# Prints the folder on its last line.
#
#   bash scripts/windows-toolchain.sh i686|x86_64
#
# PRIXOLO_WINDOWS_JOBS sets the build's jobs (default: the cores, at most 8).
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

packages=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-tools
    libz-mingw-w64-dev wine wine64 wine32:i386 nasm autoconf automake libtool
    dpkg-dev cmake ninja-build ccache xvfb xdotool zip icoutils qt6-base-dev qt6-base-dev-tools)
source_packages=(qt6-base qt6-charts curl pcre3 libjpeg-turbo giflib googletest cpp-httplib)

say() { printf 'windows-toolchain: %s\n' "$*" >&2; }

# The i386 architecture for wine32, and deb-src entries with the same archives as the machine's
# Debian sources so that apt-get source works.
prepare_apt() {
    local changed=0
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
        changed=1
    fi
    if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        local debian=/etc/apt/sources.list.d/debian.sources
        if [[ -f $debian ]]; then
            sed -E 's/^Types:.*/Types: deb-src/' "$debian" >/etc/apt/sources.list.d/debian-src.sources
        else
            grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
                >/etc/apt/sources.list.d/debian-src.list
        fi
        changed=1
    fi
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    if ((changed)) || ((${#missing[@]})); then
        say "installing ${missing[*]:-nothing new (sources changed)}"
        apt-get update -q >&2
        if ((${#missing[@]})); then
            DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
                "${missing[@]}" >&2
        fi
    fi
}

# The .dsc each source package would be fetched as: its exact version.
source_versions() {
    for p in "${source_packages[@]}"; do
        apt-get source --print-uris -qq "$p" | awk '/\.dsc'"'"'/ {print $2}'
    done
}

# The recipe (comments and blank lines aside), the toolchain files, the source packages'
# versions and the compilers' and host Qt's versions: a fix elsewhere in this script keeps the
# folder.
recipe_hash() {
    {
        sed -n '/^# ---- The recipe/,/^# ---- End of the recipe/p' "$repo/scripts/windows-toolchain.sh"
        cat "$repo/cmake/WindowsCross.cmake" "$repo/cmake/windows-$arch.cmake"
    } | grep -vE '^[[:space:]]*(#|//|$)'
    source_versions
    dpkg-query -W "g++-mingw-w64-$mingw_arch-posix" mingw-w64-common libz-mingw-w64-dev \
        qt6-base-dev
}

recipe_id() { recipe_hash | sha256sum | cut -c1-16; }

# Fetches (once) and unpacks the source packages; prints nothing.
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
            # The candidate is the version listed; a pinned version would need its epoch.
            apt-get source -q --only-source "$name" >&2
        fi
    done
    cd - >/dev/null
}

source_dir() { ls -d "$root/sources/$1"-[0-9]*/ | sort -V | tail -1 | sed 's:/$::'; }

# ---- The recipe: how each library is built. Its text, comments aside, goes into the hash. ----
cmake_common() {
    local launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    printf '%s\n' -G Ninja "-DCMAKE_TOOLCHAIN_FILE=$repo/cmake/windows-$arch.cmake" \
        "-DCMAKE_INSTALL_PREFIX=$prefix" "-DCMAKE_PREFIX_PATH=$prefix" \
        -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
}

build_cmake() { # name source-dir build-dir extra-args...
    local name=$1 src=$2 dir=$3
    shift 3
    local common
    mapfile -t common < <(cmake_common)
    say "building $name"
    cmake -S "$src" -B "$dir" "${common[@]}" "$@" >"$logs/$name.log" 2>&1
    cmake --build "$dir" -j "$jobs" >>"$logs/$name.log" 2>&1
    cmake --install "$dir" --strip >>"$logs/$name.log" 2>&1
}

# Qt's feature set: what the program, its modules and its Windows tests use (Core, Gui, Widgets,
# Network with Schannel, Test; JPEG, GIF and ICO pictures; the windowsvista and Fusion styles,
# style sheets, accessibility), nothing else: on two cores these libraries are most of the Windows
# part's time, and qtbase most of that. Off, and why:
# - Concurrent, SQL, printing, PDF, D-Bus, Xml, OpenGL, Vulkan, Direct2D, FreeType: unused; the
#   Windows font engine draws the text.
# - Markdown and ODF text, undo stacks, TUIO touch, and the widgets nothing of ours creates: dock
#   widgets, MDI areas, wizards, the colour, font, progress and error dialogs, calendars and date
#   edits, text browsers, the item widgets, column views, LCD numbers, dials, key sequence edits,
#   undo views, tool boxes, command link buttons, splash screens, data widget mappers and syntax
#   highlighters. A class that is left out is a compile error, so the program's build shows
#   none of them is needed. Main windows, tool bars, tab bars and input dialogs stay: Qt 6.4's
#   own sources and its windowsvista style do not build without them.
# - ICU and zstd: GBK goes through code page 936, and rcc runs with --no-zstd.
# - Tablet events: Debian's tarball has no wintab.h.
# Neither the optimisation level nor precompiled headers are a lever: Qt builds at -O2 already
# (-Os saved 4%), and without its precompiled headers it took 10% longer.
# Changing this rebuilds all of qtbase.
qt_off_features=(tabletevent icu zstd openssl sql printsupport dbus xml opengl dynamicgl vulkan
    direct2d directwrite3 freetype concurrent pdf textmarkdownreader textmarkdownwriter
    textodfwriter undocommand undostack undogroup tuiotouch
    dockwidget mdiarea wizard colordialog fontdialog
    fontcombobox errormessage progressdialog calendarwidget datetimeedit textbrowser
    tablewidget treewidget listwidget columnview lcdnumber dial keysequenceedit undoview toolbox
    commandlinkbutton splashscreen datawidgetmapper syntaxhighlighter
    system_zlib system_pcre2 system_png system_jpeg system_harfbuzz androiddeployqt)

build_qtbase() {
    local off=()
    for f in "${qt_off_features[@]}"; do off+=("-DFEATURE_$f=OFF"); done
    build_cmake qtbase "$(source_dir qt6-base)" "$work/qtbase" \
        -DBUILD_SHARED_LIBS=ON \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_schannel=ON -DFEATURE_network=ON -DFEATURE_widgets=ON -DFEATURE_testlib=ON \
        "${off[@]}"
}

# Only the chart types the trend chart draws.
build_qtcharts() {
    build_cmake qtcharts "$(source_dir qt6-charts)" "$work/qtcharts" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_charts_spline_chart=OFF -DFEATURE_charts_bar_chart=OFF \
        -DFEATURE_charts_pie_chart=OFF -DFEATURE_charts_boxplot_chart=OFF \
        -DFEATURE_charts_candlestick_chart=OFF
}

build_libjpeg() {
    build_cmake libjpeg-turbo "$(source_dir libjpeg-turbo)" "$work/libjpeg" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF \
        -DREQUIRE_SIMD=ON
}

build_googletest() {
    build_cmake googletest "$(source_dir googletest)" "$work/googletest" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

autotools_env() {
    local cc=$triple-gcc-posix
    command -v ccache >/dev/null && cc="ccache $cc"
    printf '%s\n' "CC=$cc" "CFLAGS=-O2" "RC=$triple-windres"
}

# giflib has only a Makefile for ELF systems; its library is eight C files, built static here.
build_giflib() {
    say "building giflib"
    local src dir=$work/giflib cc
    src=$(source_dir giflib)
    cc=$triple-gcc-posix
    mkdir -p "$dir" "$prefix/include" "$prefix/lib"
    (
        cd "$src"
        for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
            $cc -O2 -Wall -c "$f.c" -o "$dir/$f.o"
        done
        $triple-ar rcs "$prefix/lib/libgif.a" "$dir"/*.o
        cp gif_lib.h "$prefix/include/"
    ) >"$logs/giflib.log" 2>&1
}

build_pcre() {
    say "building pcre"
    local dir=$work/pcre env
    mapfile -t env < <(autotools_env)
    cp -a "$(source_dir pcre3)" "$dir"
    (
        cd "$dir"
        # Debian's patches touch configure.ac.
        autoreconf -fi
        env "${env[@]}" ./configure --host="$triple" --prefix="$prefix" --enable-shared \
            --disable-static --enable-utf8 --enable-unicode-properties --disable-cpp \
            --disable-pcregrep-libz --disable-pcregrep-libbz2
        make -j "$jobs"
        make install-strip
    ) >"$logs/pcre.log" 2>&1
}

# curl keeps its protocols although we speak only HTTP(S) and SMTP(S): its URL parser refuses the
# schemes of protocols left out, so the service would refuse an ftp:// address in other words
# than on Linux, and they cost some 13 s of a 2-core build.
build_curl() {
    say "building curl"
    local dir=$work/curl env
    mapfile -t env < <(autotools_env)
    cp -a "$(source_dir curl)" "$dir"
    (
        cd "$dir"
        # Debian's last two patches rename the library for its GnuTLS and NSS flavours.
        patch -R -p1 <debian/patches/99_nss.patch
        patch -R -p1 <debian/patches/90_gnutls.patch
        autoreconf -fi
        env "${env[@]}" ./configure --host="$triple" --prefix="$prefix" --enable-shared \
            --disable-static --with-schannel --with-zlib="/usr/$triple" \
            --without-libpsl --without-brotli --without-zstd --without-libidn2 \
            --without-nghttp2 --without-librtmp --without-libssh2 --disable-ldap \
            --disable-manual --disable-docs --enable-ipv6
        make -j "$jobs" -C lib
        make -C lib install-strip
        make -C include install
        make install-pkgconfigDATA install-binSCRIPTS
    ) >"$logs/curl.log" 2>&1
}

# cpp-httplib as its upstream single header (Debian's package compiles half of it into a
# library); the test servers use it with Winsock underneath.
install_httplib() {
    say "installing cpp-httplib"
    local src
    src=$(source_dir cpp-httplib)
    mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
    cp "$src/httplib.h" "$prefix/include/"
    cat >"$prefix/lib/pkgconfig/cpp-httplib.pc" <<EOF
prefix=$prefix
includedir=\${prefix}/include

Name: cpp-httplib
Description: single-header HTTP server and client
Version: $(sed -n 's/^#define CPPHTTPLIB_VERSION "\(.*\)"/\1/p' "$src/httplib.h")
Libs: -lws2_32 -lcrypt32
Cflags: -I\${includedir}
EOF
}
# ---- End of the recipe. ----

prepare_apt
hash=$(recipe_id)
prefix=$root/$arch-$hash
if [[ -f $prefix/.complete ]]; then
    say "cached: $prefix"
else
    start=$(date +%s)
    fetch_sources
    rm -rf "$prefix" "$root/work-$arch"
    work=$root/work-$arch
    logs=$work/logs
    mkdir -p "$prefix" "$logs"
    trap 'say "failed; the logs are in $logs"' ERR
    export PRIXOLO_WINDOWS_PREFIX=$prefix
    build_qtbase
    build_qtcharts
    build_libjpeg
    build_giflib
    build_pcre
    build_curl
    build_googletest
    install_httplib
    trap - ERR
    rm -rf "$work"
    # Older recipes of this architecture are of no further use.
    find "$root" -maxdepth 1 -name "$arch-*" ! -name "$arch-$hash" ! -name "$arch-current" \
        -exec rm -rf {} +
    echo "$hash" >"$prefix/.complete"
    say "built in $(($(date +%s) - start)) s: $prefix"
fi
ln -sfn "$arch-$hash" "$root/$arch-current"
echo "$prefix"
