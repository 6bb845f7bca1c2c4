#!/usr/bin/env bash
# The README's order: scripts/start configures a build before the test tools are installed, and
# scripts/test runs later. Every test must still be registered, and a test whose tool is missing
# must fail and say which, never pass by being left out.
#
#   test_command_test.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL $*" >&2; exit 1; }

# A PATH with the build tools and nothing the page, desktop or hall tests drive.
mkdir "$work/bin"
for tool in cmake ctest ninja c++ g++ gcc cc ld as pkg-config sh bash env dirname cat mkdir rm \
    sed grep uname readlink mktemp chmod ln; do
    p=$(command -v "$tool" 2>/dev/null) && ln -s "$p" "$work/bin/$tool"
done
for hide in node npm chromium mosquitto Xvfb Xorg openbox metacity xdotool; do
    [ ! -e "$work/bin/$hide" ] || fail "$hide in the bare PATH"
done

# The configure of scripts/start, as it ran before the test tools were there: the system's own
# program folders hidden too, as on a machine that has none of them yet.
PATH=$work/bin cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_IGNORE_PATH="/usr/bin;/usr/sbin;/bin;/sbin;/usr/local/bin;/usr/local/sbin" \
    >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; fail "the configure without the test tools failed"; }

# scripts/test's own configure step, now with every tool on the PATH.
SCOREBOARD_BUILD_DIR=$work/build SCOREBOARD_CONFIGURE_ONLY=1 "$src/scripts/build.sh" default ||
    fail "scripts/build.sh could not configure"
listed=$(ctest --test-dir "$work/build" -N)
for t in desktop two_screens browser hall; do
    grep -q " $t\$" <<<"$listed" || fail "test $t not registered after scripts/start's configure"
done

# A registered test whose tool is missing fails, and says what is missing.
out=$(PATH=$work/bin ctest --test-dir "$work/build" -R '^browser$' --output-on-failure 2>&1) &&
    fail "the browser test passed without node and chromium"
grep -q "missing" <<<"$out" || fail "the browser test did not say what was missing: $out"
echo "test command: every test registered, a missing tool fails loudly"
