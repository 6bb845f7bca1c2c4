#!/usr/bin/env bash
# Installs puppeteer-core once (npm ci from the lock file; no browser download), then runs the
# page tests: run.sh BOARD_HARNESS [CHROMIUM]
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -d node_modules/puppeteer-core ]; then
    PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null
fi
exec node pages.mjs "$@"
