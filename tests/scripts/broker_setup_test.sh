#!/usr/bin/env bash
# The README's broker set-up, run as it stands: its block of commands, with this test's own folders
# in place of /etc/mosquitto and /usr/share/scoreboard, its own ports, Debian's own mosquitto.conf
# beside the hall's, and the broker started by hand where systemd would. Then what the hall needs of
# it: the desk and a court publish, anyone else only reads, the page's WebSocket listener is open,
# and retained messages outlive a restart.
#   broker_setup_test.sh SOURCE_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
for tool in mosquitto mosquitto_passwd mosquitto_pub mosquitto_sub; do
    command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
        { echo "FAIL: $tool missing; scripts/test installs mosquitto and mosquitto-clients" >&2; exit 1; }
done
mosquitto_bin=$(command -v mosquitto || echo /usr/sbin/mosquitto)
work=$(mktemp -d)
chmod 755 "$work" # the broker, started as root, reads as its own user
trap 'kill ${broker:-} 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; cat "$work/log/mosquitto.log" >&2 2>/dev/null || true; exit 1; }
free_port() { python3 "$src/tests/scripts/free_port.py"; }

# Installing the scoreboard (the package, or the README's start command) never brings a broker.
grep -E 'CPACK_DEBIAN_PACKAGE_DEPENDS|libqt6core6' "$src/CMakeLists.txt" | grep -qE '(^|[ ,"])mosquitto([ ,(]|$)' &&
    fail "the package depends on the broker"
grep -qE '(^|[ ])mosquitto([ ]|$)' "$src/scripts/deps.sh" && fail "scripts/deps.sh installs the broker"

block=$(awk '/broker_setup_test.sh runs this block/ { on = 1; next }
             on && /^ *```sh/ { inside = 1; next }
             inside && /^ *```/ { exit }
             inside { print }' "$src/README.md")
[ -n "$block" ] || fail "the README has no broker block"
grep -q 'systemctl restart mosquitto' <<<"$block" || fail "the README's block starts no broker"

etc=$work/etc/mosquitto
share=$work/share
mkdir -p "$etc/conf.d" "$share" "$work/var" "$work/log" "$work/run"
cp "$src/packaging/mosquitto-hall.conf" "$src/packaging/mosquitto-hall.acl" "$share/"
# Debian's own mosquitto.conf, on this test's folders.
debian=/etc/mosquitto/mosquitto.conf
[ -f "$debian" ] || fail "no $debian: Debian's mosquitto package is missing"
sed -e "s|/etc/mosquitto|$etc|g" -e "s|/var/lib/mosquitto/|$work/var/|" -e "s|/run/mosquitto/|$work/run/|" \
    -e "s|^log_dest file .*|log_dest file $work/log/mosquitto.log|" "$debian" >"$etc/mosquitto.conf"
grep -q "^include_dir $etc/conf.d" "$etc/mosquitto.conf" || fail "Debian's mosquitto.conf reads no conf.d"
root=false
[ "$(id -u)" = 0 ] && root=true
$root && chown mosquitto: "$work/var" "$work/log" "$work/run"
tcp=$(free_port)
ws=$(free_port)

# What the block calls, as this test has it.
sudo() {
    # Without root, the broker does not change its user: the file may stay the test's.
    if ! $root && [ "$1" = chown ]; then return 0; fi
    "$@"
}
apt() { [ "$*" = "install mosquitto" ] || fail "apt $*"; }
mosquitto_passwd() {
    local user=${!#}
    printf 'pw-%s\npw-%s\n' "$user" "$user" | command mosquitto_passwd "$@" >/dev/null
}
systemctl() {
    [ "$*" = "restart mosquitto" ] || fail "systemctl $*"
    kill "${broker:-}" 2>/dev/null && wait "$broker" 2>/dev/null || true
    # The hall's configuration as the block copied it, on this test's ports; a port another
    # process took meanwhile is given up for others.
    [ -f "$work/hall.conf.copied" ] || cp "$etc/conf.d/hall.conf" "$work/hall.conf.copied"
    for _ in 1 2 3 4 5; do
        sed -e "s|^listener 1883$|listener $tcp 127.0.0.1|" -e "s|^listener 9001$|listener $ws 127.0.0.1|" \
            -e "s#^\(password_file\|acl_file\) /etc/mosquitto/#\1 $etc/#" \
            "$work/hall.conf.copied" >"$etc/conf.d/hall.conf"
        rm -f "$work/log/mosquitto.log" "$work/broker.err"
        "$mosquitto_bin" -c "$etc/mosquitto.conf" 2>>"$work/broker.err" &
        broker=$!
        # Its own word that every listener is open: another program on the port would answer too.
        for _ in $(seq 50); do
            kill -0 "$broker" 2>/dev/null || break
            grep -qs "mosquitto version .* running" "$work/log/mosquitto.log" && return 0
            sleep 0.1
        done
        cat "$work/log/mosquitto.log" "$work/broker.err" 2>/dev/null | grep -q "Address already in use" ||
            fail "the broker did not start: $(cat "$work/broker.err")"
        kill "$broker" 2>/dev/null || true
        tcp=$(free_port)
        ws=$(free_port)
    done
    fail "the broker found no free port"
}
eval "$(sed -e "s|/etc/mosquitto|$etc|g" -e "s|/usr/share/scoreboard|$share|g" <<<"$block")"
[ -f "$etc/conf.d/hall.conf" ] || fail "the hall's configuration is not in conf.d"
(exec 3<>"/dev/tcp/127.0.0.1/$ws") 2>/dev/null || fail "the hall page's WebSocket listener is not open"

pub() { mosquitto_pub -h 127.0.0.1 -p "$tcp" -q 1 "$@"; }
pub -u desk -P pw-desk -r -t badminton/desk/order -m order || fail "the desk could not publish"
pub -u 1 -P pw-1 -r -t badminton/courts/1/state -m court1 || fail "court 1 could not publish"
pub -r -t badminton/courts/2/state -m anonymous || true
seen=$(mosquitto_sub -h 127.0.0.1 -p "$tcp" -t 'badminton/#' -v -W 4 2>/dev/null || true)
[ "$(sort <<<"$seen")" = "$(printf 'badminton/courts/1/state court1\nbadminton/desk/order order')" ] ||
    fail "retained after the set-up: $seen"

# A restart (as systemd's): the retained messages are still there, from Debian's store.
systemctl restart mosquitto
seen=$(mosquitto_sub -h 127.0.0.1 -p "$tcp" -t badminton/desk/order -C 1 -W 10 2>/dev/null || true)
[ "$seen" = order ] || fail "the desk's order was lost in a restart: '$seen'"
echo "broker set-up: the README's block run as written; desk and court publish, anyone else reads; kept through a restart"
