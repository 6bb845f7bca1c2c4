#!/usr/bin/env bash
# The whole tree as .clang-format writes it, so that it stays so.
#   format_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
command -v clang-format >/dev/null || { echo "FAIL: clang-format missing; scripts/test installs it" >&2; exit 1; }
unclean=()
while IFS= read -r f; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || unclean+=("$f")
done < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h' | grep -v '^./build')
if [ ${#unclean[@]} -gt 0 ]; then
    echo "FAIL: not as .clang-format writes them (clang-format -i to mend): ${unclean[*]}" >&2
    exit 1
fi
echo "format: every C++ file clean"
