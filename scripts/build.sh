#!/usr/bin/env bash
# Configures a preset once (default: "default"), then builds it incrementally.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-default}
dir=build
[ "$preset" = default ] || dir=build-$preset
werror=OFF
[ -n "${CI:-}" ] && werror=ON
if [ ! -f "$dir/build.ninja" ]; then
    cmake --preset "$preset" -DSCOREBOARD_WERROR="$werror" >/dev/null
fi
cmake --build --preset "$preset" -- --quiet
