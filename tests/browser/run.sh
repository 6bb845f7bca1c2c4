#!/usr/bin/env bash
# Installs puppeteer-core and mqtt once (npm ci from the lock file; no browser download), then runs
# a page test: run.sh [--script hall.mjs] BOARD_HARNESS [CHROMIUM] [...] (default: pages.mjs)
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -d node_modules/puppeteer-core ] || [ ! -d node_modules/mqtt ]; then
    PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null
fi
script=pages.mjs
if [ "${1:-}" = --script ]; then
    script=$2
    shift 2
fi
exec node "$script" "$@"
