#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test Prixolo, skipping those present.
set -euo pipefail

packages=(
    # toolchain
    g++ make cmake pkg-config
    # libraries the program uses; qt6-base-dev-tools brings uic, which compiles the layouts
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-charts-dev libgl-dev
    libcurl4-openssl-dev ca-certificates libpcre3-dev libjpeg-dev libgif-dev
    # fonts: Tahoma-compatible Latin text and simplified Chinese
    fonts-wine fonts-wqy-microhei fontconfig
    # Qt's own texts (message box buttons, file dialogs, edit menus) in simplified Chinese
    qt6-translations-l10n
    # the price-history service (service/)
    libboost-dev libsqlite3-dev libcli11-dev libtomlplusplus-dev libxml2-dev nlohmann-json3-dev libglib2.0-dev
    # tests and benchmarks; private session buses for the desktop notifications' tests
    libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev dbus-daemon
    # the price service's PostgreSQL store: client library, and the server its tests start
    libpq-dev postgresql
    # the start-up benchmark's peak-memory reading (bench/startup_bench.sh)
    time
    # the service benchmarks (bench/service/, bench/store/): load generator, the static-file
    # comparison and the balancer in front of several instances
    wrk nginx-light sqlite3 haproxy
    # the Debian package's checks (scripts/check-package.sh)
    lintian desktop-file-utils appstream
    # a real display for screenshots of the windows (scripts/chart-screenshot.sh)
    xvfb xauth
    # fuzzing (clang with libFuzzer) and the command-line client the lookup benchmark compares with
    clang libclang-rt-14-dev curl
    # the browser helper's tests (extension/): a real Chromium, and Node.js for playwright-core
    # and the linter from the npm registry (npm ci)
    chromium nodejs
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

# npm comes with Debian's nodejs as a package of its own, and inside other builds of Node.js.
command -v npm > /dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing: ${missing[*]}"
as_root=()
if [[ $(id -u) -ne 0 ]]; then as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
