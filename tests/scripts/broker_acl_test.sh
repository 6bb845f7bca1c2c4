#!/usr/bin/env bash
# Who may publish on the hall's broker: Debian's Mosquitto with the shipped configuration and
# access list, users made by mosquitto_passwd, each row of the table published and judged by what
# a subscriber (anonymous, as the hall page) receives.
#   broker_acl_test.sh SOURCE_DIR
set -euo pipefail
src=$1
for tool in mosquitto mosquitto_passwd mosquitto_pub mosquitto_sub; do
    command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
        { echo "FAIL: $tool missing; scripts/test installs mosquitto and mosquitto-clients" >&2; exit 1; }
done
mosquitto=$(command -v mosquitto || echo /usr/sbin/mosquitto)
work=$(mktemp -d)
trap 'kill ${broker:-} ${sub:-} 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; cat "$work/broker.log" >&2 2>/dev/null || true; exit 1; }

port=$(python3 "$src/tests/scripts/free_port.py")
# The users as the README says to make them: one per court named as the court, the desk.
: >"$work/hall.passwd"
for user in 3 4 desk; do mosquitto_passwd -b "$work/hall.passwd" "$user" "pw-$user"; done
chmod 600 "$work/hall.passwd"
cp "$src/packaging/mosquitto-hall.acl" "$work/hall.acl"
# The shipped configuration, on a free loopback port, without the page's listener or the disk.
sed -e "s|^listener 1883$|listener $port 127.0.0.1|" -e '/^listener 9001$/,/^max_connections/d' \
    -e "s|^password_file .*|password_file $work/hall.passwd|" -e "s|^acl_file .*|acl_file $work/hall.acl|" \
    "$src/packaging/mosquitto-hall.conf" >"$work/mosquitto.conf"
# Run as root (as CI is), Mosquitto would drop to its own user, who cannot read this folder.
echo "user $(id -un)" >>"$work/mosquitto.conf"
grep -q "^acl_file $work/hall.acl" "$work/mosquitto.conf" || fail "the shipped configuration sets no acl_file"
grep -q "^password_file $work/hall.passwd" "$work/mosquitto.conf" || fail "the shipped configuration sets no password_file"
"$mosquitto" -c "$work/mosquitto.conf" >"$work/broker.log" 2>&1 &
broker=$!
for _ in $(seq 50); do mosquitto_sub -h 127.0.0.1 -p "$port" -t x -W 1 -C 1 >/dev/null 2>&1 && break
    [ $? -eq 27 ] && break; sleep 0.1; done # 27: timed out waiting, i.e. connected

mosquitto_sub -h 127.0.0.1 -p "$port" -t 'badminton/#' -v >"$work/received" &
sub=$!
sleep 0.5

# user (- anonymous) | topic | delivered?
rows=(
    "3|badminton/courts/3/state|yes"
    "3|badminton/courts/3/online|yes"
    "3|badminton/courts/3/reply|yes"
    "3|badminton/courts/3/boards/abc|yes"
    "3|badminton/results/3/MS-1|yes"
    "3|badminton/courts/4/state|no"
    "3|badminton/courts/4/online|no"
    "3|badminton/courts/4/boards/abc|no"
    "3|badminton/courts/4/reply|no"
    "-|badminton/courts/3/boards/abc|no"
    "3|badminton/results/4/MS-1|no"
    "3|badminton/courts/3/next|no"
    "3|badminton/courts/4/next|no"
    "4|badminton/courts/4/state|yes"
    "desk|badminton/courts/3/next|yes"
    "desk|badminton/courts/4/next|yes"
    "desk|badminton/courts/3/state|no"
    "desk|badminton/desk/order|yes"
    "3|badminton/desk/order|no"
    "-|badminton/desk/order|no"
    "desk|badminton/desk/courts|yes"
    "3|badminton/desk/courts|no"
    "-|badminton/desk/courts|no"
    "-|badminton/courts/3/state|no"
    "-|badminton/courts/3/next|no"
    "-|badminton/results/3/MS-1|no"
    "desk|badminton/results/desk/MS-2|yes"
    "3|badminton/results/desk/MS-2|no"
    "-|badminton/results/desk/MS-2|no"
    "desk|badminton/results/3/MS-2|no"
)
n=0
for row in "${rows[@]}"; do
    IFS='|' read -r user topic _ <<<"$row"
    n=$((n + 1))
    auth=()
    [ "$user" = - ] || auth=(-u "$user" -P "pw-$user")
    mosquitto_pub -h 127.0.0.1 -p "$port" "${auth[@]}" -q 1 -t "$topic" -m "row$n" ||
        fail "row $n ($row): the publish itself failed"
done
# A wrong password is no user at all.
mosquitto_pub -h 127.0.0.1 -p "$port" -u 3 -P wrong -q 1 -t badminton/courts/3/state -m wrongpw \
    2>/dev/null && fail "a wrong password was let in"
sleep 1
n=0
for row in "${rows[@]}"; do
    IFS='|' read -r user topic want <<<"$row"
    n=$((n + 1))
    got=no
    grep -qx "$topic row$n" "$work/received" && got=yes
    [ "$got" = "$want" ] || fail "row $n: $user publishing $topic: delivered $got, expected $want"
done
grep -q wrongpw "$work/received" && fail "a wrong password published"
echo "broker access list: ${#rows[@]} rows as expected"
