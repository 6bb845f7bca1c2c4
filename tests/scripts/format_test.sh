#!/usr/bin/env bash
# The whole tree as .clang-format writes it, so that it stays so.
#   format_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
command -v clang-format >/dev/null || { echo "FAIL: clang-format missing; scripts/test installs it" >&2; exit 1; }
files=()
while IFS= read -r f; do files+=("$f"); done < <(git ls-files '*.cpp' '*.h' 2>/dev/null ||
    find . \( -path ./build -o -path './build-*' -o -name node_modules \) -prune -o \
        \( -name '*.cpp' -o -name '*.h' \) -print)
# One process for the whole tree: it names every file that differs.
unclean=$({ clang-format --dry-run --Werror "${files[@]}" 2>&1 || true; } |
    sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u | tr '\n' ' ')
if [ -n "$unclean" ]; then
    echo "FAIL: not as .clang-format writes them (clang-format -i to mend): $unclean" >&2
    exit 1
fi
echo "format: every C++ file clean (${#files[@]})"
