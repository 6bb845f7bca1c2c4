#!/usr/bin/env bash
# Configures a preset (default: "default") and builds it incrementally. The configure runs every
# time (under a second): tools installed since the last one are found, and no test is left out.
#   SCOREBOARD_BUILD_DIR  another build folder for the preset
#   SCOREBOARD_CONFIGURE_ONLY=1  configure, build nothing
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-default}
dir=build
[ "$preset" = default ] || dir=build-$preset
dir=${SCOREBOARD_BUILD_DIR:-$dir}
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake --preset "$preset" -B "$dir" -DSCOREBOARD_WERROR="$werror" >/dev/null
[ -z "${SCOREBOARD_CONFIGURE_ONLY:-}" ] || exit 0
cmake --build "$dir" -- --quiet
