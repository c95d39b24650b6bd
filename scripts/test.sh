#!/usr/bin/env bash
# Installs what is missing, builds and runs every test headless: the browser helper's linter and
# zip, the full build, then the window-free libraries (lookup and price service) and their tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, then the Debian package (Release,
# checked by its file list, the validators and lintian), then the program for 32-bit Windows and
# its suites under Wine (scripts/windows-test.sh); every fuzz target runs for 30 seconds first,
# so the test suites' summaries close the output. The suites run against a private PostgreSQL cluster that
# scripts/with-postgres.sh starts on 127.0.0.1 and stops afterwards, also when a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-jobs.sh
bash scripts/install-deps.sh
# The browser helper's test packages and linter, exactly as package-lock.json pins them.
npm ci --no-audit --no-fund
npx --no-install eslint --max-warnings=0 extension tests/extension eslint.config.js
bash scripts/helper-zip.sh
bash scripts/build.sh

cmake --preset asan
cmake --build --preset asan

bash scripts/package.sh
bash scripts/check-package.sh

# Each step below runs even when one before it failed; the script fails at the end and its last
# lines name every failed step and the tests that failed in it, so a log's tail says what broke.
failed_steps=()
run_step() {
    local name=$1
    shift
    "$@" || failed_steps+=("$name")
}
# The tests CTest recorded as failed in its last run in a build folder.
failed_tests_of() {
    local log=$1/Testing/Temporary/LastTestsFailed.log
    [[ -s $log ]] && sed 's/^[0-9]*:/    /' "$log"
    return 0
}
rm -f build/Testing/Temporary/LastTestsFailed.log build-asan/Testing/Temporary/LastTestsFailed.log \
    build-windows-i686/Testing/Temporary/LastTestsFailed.log

# The program for 32-bit Windows: the libraries cross-built from Debian's sources (kept in
# ~/.cache/prixolo-windows), the program, its folder and its lookup and window suites, run
# under Wine.
run_step "Windows build and suites under Wine (scripts/windows-test.sh i686)" \
    bash scripts/windows-test.sh i686

bash scripts/fuzz.sh 30
run_step "Linux suites against PostgreSQL (ctest --preset default, then asan)" \
    bash scripts/with-postgres.sh bash -c \
    'status=0; ctest --preset default || status=1; ctest --preset asan || status=1; exit $status'
# The price service for Windows under Wine, once the Windows build has made the shippable folder.
if compgen -G "build-windows-i686/Prixolo-*-i686/prixolo-service.exe" >/dev/null; then
    run_step "the Windows price service under Wine (scripts/windows-service-check.sh)" \
        bash scripts/windows-service-check.sh i686
    run_step "the Windows installer (scripts/windows-package.sh)" bash scripts/windows-package.sh i686
    run_step "the Windows installer under Wine: install, a lookup, a watch and its tray alert with the installed program and service, uninstall (scripts/windows-package-check.sh)" \
        bash scripts/windows-package-check.sh i686
else
    echo "test.sh: no Windows build here, so the Windows price service is not checked under Wine"
fi

if ((${#failed_steps[@]} == 0)); then
    echo "test.sh: every step passed"
    exit 0
fi
echo "test.sh: FAILED steps:"
for step in "${failed_steps[@]}"; do echo "  $step"; done
for dir in build build-asan build-windows-i686; do
    if [[ -s $dir/Testing/Temporary/LastTestsFailed.log ]]; then
        echo "test.sh: tests that failed in $dir:"
        failed_tests_of "$dir"
    fi
done
exit 1
