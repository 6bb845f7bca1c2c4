#!/usr/bin/env bash
# Configures once, then builds incrementally into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

werror=OFF
[ -n "${CI:-}" ] && werror=ON
if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCOREBOARD_WERROR="$werror" >/dev/null
fi
cmake --build build -- --quiet
