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

# The program for 32-bit Windows: the libraries cross-built from Debian's sources (kept in
# ~/.cache/prixolo-windows), the program, its folder and its lookup and window suites, run
# under Wine. A failure here still lets the suites below run; the script fails at the end.
windows_status=0
bash scripts/windows-test.sh i686 || windows_status=1

bash scripts/fuzz.sh 30
# Both suites run even when the first fails; the script fails when either did.
linux_status=0
bash scripts/with-postgres.sh bash -c \
    'status=0; ctest --preset default || status=1; ctest --preset asan || status=1; exit $status' ||
    linux_status=1
# The price service for Windows under Wine, once the Windows build has made the shippable folder.
if compgen -G "build-windows-i686/Prixolo-*-i686/prixolo-service.exe" >/dev/null; then
    bash scripts/windows-service-check.sh i686 || windows_status=1
    bash scripts/windows-package.sh i686 || windows_status=1
    bash scripts/windows-package-check.sh i686 || windows_status=1
else
    echo "test.sh: no Windows build here, so the Windows price service is not checked under Wine"
fi
exit $((linux_status | windows_status))
