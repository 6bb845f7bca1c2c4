#!/usr/bin/env bash
# The board and the operator's console on two real monitors: Xorg with the dummy video driver,
# a 1366 × 768 laptop panel (primary) and a 1920 × 1080 TV beside it, under openbox, driven by
# real X key events and judged by window geometry, pixels and config.ini. The TV is switched off
# and on again during a match.
#
#   two_screens_test.sh SCOREBOARD
#
# The desk's next match comes over a real Mosquitto (anonymous, on a free loopback port) once the
# match is decided after 交换场地: the console still fits the laptop with the offer, the day's
# results and a notice, and the match taken starts with side A on the left.
#
# Xorg needs root here; elsewhere the test is skipped (exit 77).
set -euo pipefail
# The real X server, whatever platform the caller's environment names.
unset QT_QPA_PLATFORM

app=$1
[ "$(id -u)" -eq 0 ] || { echo "SKIP: Xorg with the dummy driver needs root"; exit 77; }
for tool in Xorg xrandr openbox xdotool xwininfo import mosquitto_pub; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool missing; scripts/test installs it" >&2; exit 1; }
done
[ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] ||
    { echo "FAIL: Xorg's dummy driver missing (xserver-xorg-video-dummy); scripts/test installs it" >&2; exit 1; }

AppTitle='Zorvik羽毛球比赛记分工具 Ver 1.0'
work=$(mktemp -d)
xorg='' wmpid='' apppid='' broker=''
cleanup() {
    kill $apppid $wmpid $xorg $broker 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL $*" >&2
    if [ -n "${DESKTOP_SHOTS:-}" ]; then
        mkdir -p "$DESKTOP_SHOTS"
        import -display "$DISPLAY" -window root "$DESKTOP_SHOTS/fail-two-screens.png" || true
    fi
    exit 1
}
until_true() { # seconds command...
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

cat >"$work/xorg.conf" <<'CONF'
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 3840 2160
    EndSubSection
EndSection
CONF

# Xorg picks a free display number itself and says which: no other X server, test or user can
# take it between a look and the start.
: >"$work/display"
Xorg -displayfd 3 -config "$work/xorg.conf" -noreset -nolisten tcp -logfile "$work/xorg.log" \
    3>"$work/display" >/dev/null 2>&1 &
xorg=$!
until_true 20 test -s "$work/display" || fail "Xorg did not start"
export DISPLAY=":$(cat "$work/display")"
until_true 20 xrandr >/dev/null 2>&1 || fail "Xorg did not answer"
xrandr --newmode laptop 85.25 1366 1440 1576 1784 768 771 781 798 -hsync +vsync
xrandr --newmode tv 173.00 1920 2048 2248 2576 1080 1083 1088 1120 -hsync +vsync
xrandr --addmode DUMMY0 laptop
xrandr --addmode DUMMY1 tv
tv_on() { xrandr --output DUMMY1 --mode tv --pos 1366x0; }
xrandr --output DUMMY0 --mode laptop --pos 0x0 --primary
tv_on
openbox >/dev/null 2>&1 &
wmpid=$!
sleep 1

free_port() { python3 "$(dirname "$0")/../scripts/free_port.py"; }
broker_port=$(free_port)
remote_port=$(free_port)
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$broker_port" >"$work/mosquitto.conf"
$(command -v mosquitto || echo /usr/sbin/mosquitto) -c "$work/mosquitto.conf" >"$work/broker.log" 2>&1 &
broker=$!

mkdir -p "$work/home/Documents" "$work/run"
chmod 700 "$work/run"
# A green background, so the board is found by its pixels; court 1 of the hall, its feed on.
printf '%s\r\n' '[SYS]' 'Color=-16744448' 'PauseSeconds=60' 'RestSeconds=120' \
    "RemotePort=$remote_port" 'Court=1' 'BrokerHost=127.0.0.1' "BrokerPort=$broker_port" \
    >"$work/home/Documents/config.ini"
HOME=$work/home XDG_RUNTIME_DIR=$work/run "$app" >"$work/app.log" 2>&1 &
apppid=$!

# "x y w h" of the visible window with this title.
geometry() {
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] || return 1
    xwininfo -id "$id" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
        /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}
is_at() { [ "$(geometry "$1" || true)" = "$2" ]; }
hidden() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
# The colour of one pixel of the screen.
pixel() {
    import -window root -crop "1x1+$1+$2" -depth 8 txt:- | tail -1 | grep -o '#[0-9A-F]\{6\}' | head -1
}
green_at() { [ "$(pixel "$1" "$2")" = "#008000" ]; }

# Two screens, automatic: the board fills the TV, the console the laptop (maximised under the
# window manager's title bar).
until_true 15 is_at "$AppTitle" "1366 0 1920 1080" ||
    fail "board not full-screen on the TV: $(geometry "$AppTitle" || echo none)"
until_true 10 geometry 控制台 >/dev/null || fail "no console"
read -r cx cy cw ch <<<"$(geometry 控制台)"
[ "$cx" -eq 0 ] && [ "$cw" -eq 1366 ] && [ $((cy + ch)) -eq 768 ] ||
    fail "console not maximised on the laptop: $cx $cy $cw $ch"
until_true 5 green_at 2000 500 || fail "the TV does not show the board: $(pixel 2000 500)"
green_at 20 700 && fail "the board shows on the laptop"

# Eleven points from the keyboard, wherever the focus is: the technical pause covers the TV.
for _ in $(seq 11); do xdotool key ctrl+a; done

# The TV switched off during the pause, the pointer resting on the laptop: the board takes the
# laptop at once, the console goes, and the keys still score whichever window got the keyboard.
xdotool mousemove 300 300
sleep 0.5
xrandr --output DUMMY1 --off
until_true 2 is_at "$AppTitle" "0 0 1366 768" ||
    fail "board not on the laptop after the TV went: $(geometry "$AppTitle" || echo none)"
until_true 2 hidden 控制台 || fail "console still shown with one screen"
sleep 0.5
xdotool key ctrl+b
# Ten more win the game at 21 : 1; the game recorded shows that no key was lost in the move.
for _ in $(seq 10); do xdotool key ctrl+a; done
xdotool key ctrl+j
cfg=$work/home/Documents/config.ini
until_true 5 grep -q 'Score_Game1A=21' "$cfg" ||
    fail "game not recorded at 21 : 1 (keys lost in the move?): $(tr -d '\r' <"$cfg" | tr '\n' ' ')"
grep -q 'Score_Game1B=1' "$cfg" || fail "Ctrl+B after the move was lost: $(tr -d '\r' <"$cfg" | tr '\n' ' ')"

# The TV back: the board returns to it and the console to the laptop.
tv_on
until_true 3 is_at "$AppTitle" "1366 0 1920 1080" ||
    fail "board not back on the TV: $(geometry "$AppTitle" || echo none)"
until_true 3 geometry 控制台 >/dev/null || fail "console not back"
until_true 5 green_at 2000 500 || fail "the TV does not show the board again"
kill -0 "$apppid" || fail "the program ended"

# A picture of both screens for the README at match point in game 2 (TWO_SCREENS_SHOT=file).
if [ -n "${TWO_SCREENS_SHOT:-}" ]; then
    end_count() { xdotool mousemove 2326 600 click 1 mousemove 300 300; sleep 0.3; } # its number
    end_count # the rest
    xdotool key ctrl+b ctrl+alt+c
    for _ in $(seq 11); do xdotool key ctrl+a; sleep 0.05; done
    end_count # the technical pause at 11
    for _ in $(seq 9); do xdotool key ctrl+a; sleep 0.05; done
    sleep 1
    import -window root -crop 3286x1080+0+0 "$TWO_SCREENS_SHOT"
fi

# The match decided after 交换场地: game 2 to A (keys past 21 are refused), the ends changed,
# the deciding 下一局 recorded; then the desk's next match.
for _ in $(seq 21); do xdotool key ctrl+a; done
xdotool key ctrl+alt+c
sleep 0.3
xdotool key ctrl+j
state() { python3 -c "import json,sys,urllib.request; print(json.load(urllib.request.urlopen('http://127.0.0.1:$remote_port/state'))$1)"; }
until_true 5 [ "$(state "['phase']" 2>/dev/null)" = matchOver ] || fail "the match is not decided: $(state "" 2>&1 | head -c 300)"
[ "$(state "['left']")" = B ] || fail "the ends were not changed before the offer"
mosquitto_pub -h 127.0.0.1 -p "$broker_port" -q 1 -r -t badminton/courts/1/next -m \
    "{\"id\":\"M37\",\"seq\":$(date +%s%3N),\"num\":\"37\",\"event\":\"男子单打\",\"round\":\"半决赛\",\"format\":21,
      \"A\":{\"team\":\"中国队\",\"players\":[\"石宇奇\"]},\"B\":{\"team\":\"丹麦队\",\"players\":[\"安赛龙\"]}}"
# The console with the offer waiting, the day's result listed: still on the laptop, whole.
fits() {
    local x y w h
    read -r x y w h <<<"$(geometry 控制台)"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1366 ] && [ $((y + h)) -le 768 ]
}
sleep 2 # the offer reaches the console
fits || fail "the console runs off the laptop with an offer waiting: $(geometry 控制台)"
# The offer's arrival shows only on the console, which this test cannot read: the operator's key,
# which does nothing while no offer waits, until the board has taken the match.
taken() { [ "$(state "['match']['id']")" = M37 ]; }
take_offer() { xdotool key ctrl+alt+m; until_true 1 taken; }
until_true 15 take_offer || fail "the desk's match was not taken"
[ "$(state "['left']")" = A ] || fail "the desk's match starts with the ends changed"
fits || fail "the console runs off the laptop with the notice: $(geometry 控制台)"
[ -z "${DESKTOP_SHOTS:-}" ] || { mkdir -p "$DESKTOP_SHOTS"; import -window root -crop 1366x768+0+0 "$DESKTOP_SHOTS/console-offer.png"; }

# Quitting from the console: Alt+F4 asks, 取消 keeps both windows, 确定 ends the program.
console_key() {
    xdotool search --onlyvisible --name '^控制台$' windowactivate --sync 2>/dev/null || true
    sleep 0.3
    xdotool key "$1"
}
console_key alt+F4
sleep 1
xdotool key Escape
sleep 1
kill -0 "$apppid" || fail "取消 ended the program"
geometry 控制台 >/dev/null || fail "取消 closed the console"
is_at "$AppTitle" "1366 0 1920 1080" || fail "取消 moved the board: $(geometry "$AppTitle" || echo none)"
console_key alt+F4
sleep 1
xdotool key Return
until_true 5 bash -c "! kill -0 $apppid 2>/dev/null" || fail "确定 on the quit question did not end the program"
wait "$apppid" 2>/dev/null || true
apppid=''
echo "two screens: ok"
