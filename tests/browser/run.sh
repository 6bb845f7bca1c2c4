#!/usr/bin/env bash
# Installs puppeteer-core and mqtt once (npm ci from the lock file; no browser download), then runs
# a page test: run.sh [--script hall.mjs] BOARD_HARNESS [CHROMIUM] [...] (default: pages.mjs)
set -euo pipefail
# Paths given relative to the caller's folder stay good after the cd below.
args=()
for arg in "$@"; do
    if [[ $arg != /* && -e $arg ]]; then args+=("$(realpath "$arg")"); else args+=("$arg"); fi
done
set -- ${args[@]+"${args[@]}"}
cd "$(dirname "$0")"
# Every tool the page tests drive, or a loud failure: never a test quietly left out.
missing=()
command -v node >/dev/null || missing+=(node)
command -v npm >/dev/null || missing+=(npm)
for arg in "$@"; do
    case $arg in */chromium) [ -x "$arg" ] || missing+=("$arg") ;; esac
done
if [ "${1:-}" = --script ] && [ "$2" != pages.mjs ]; then
    command -v "${MOSQUITTO:-mosquitto}" >/dev/null || [ -x /usr/sbin/mosquitto ] || missing+=(mosquitto)
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "FAIL: missing ${missing[*]}; scripts/test installs them" >&2
    exit 1
fi
# One install at a time: the page tests run side by side, and npm ci empties node_modules before
# it fills it. The mark is written once the install is whole, so a cut-off one is made again.
exec 9>.install.lock
flock 9
if [ ! -e node_modules/.installed ]; then
    PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null
    touch node_modules/.installed
fi
flock -u 9
exec 9>&-
script=pages.mjs
if [ "${1:-}" = --script ]; then
    script=$2
    shift 2
fi
exec node "$script" "$@"
