#!/usr/bin/env bash
# Runs the browser helper's tests; skipped (exit 77) where Chromium, Node.js or the test packages
# (npm ci in the repository) are missing, which scripts/install-deps.sh and scripts/test.sh
# provide.
set -euo pipefail
repository="$(cd "$(dirname "$0")/../.." && pwd)"
for needed in node /usr/bin/chromium "$repository/node_modules/playwright-core"; do
    if ! command -v "$needed" > /dev/null 2>&1 && [[ ! -e "$needed" ]]; then
        echo "skipped: $needed is missing (scripts/install-deps.sh, then npm ci)"
        exit 77
    fi
done
exec node --test "$repository/tests/extension/helper.test.mjs"
