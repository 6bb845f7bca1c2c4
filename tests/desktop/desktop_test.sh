#!/usr/bin/env bash
# The real program on a real X server under real window managers, driven by real X key and mouse
# events, judged only by what a user sees: config.ini, the screen's pixels and the pointer. These
# are the checks the offscreen tests cannot make: stacking under a window manager, focus, X
# auto-repeat, the window manager's close.
#
#   desktop_test.sh SCOREBOARD CURSORPROBE [WM ...]      (default WMs: openbox metacity)
#
# Pictures of a failure are kept in $DESKTOP_SHOTS when it is set.
set -euo pipefail
# The real X server, whatever platform the caller's environment names.
unset QT_QPA_PLATFORM

app=$1
probe=$2
shift 2
wms=("$@")
[ ${#wms[@]} -gt 0 ] || wms=(openbox metacity)
for tool in Xvfb xdotool xwininfo import mosquitto_pub /usr/sbin/mosquitto "${wms[@]}"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool missing; scripts/test installs it" >&2; exit 1; }
done

W=1280
H=720
AppTitle='Zorvik羽毛球比赛记分工具 Ver 1.0'
work=$(mktemp -d)
xvfb='' wmpid='' apppid='' busy=()
wm=''

cleanup() {
    kill ${busy[@]+"${busy[@]}"} $apppid $wmpid $xvfb 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

shot() { import -display "$DISPLAY" -window root "$1"; }

fail() {
    echo "FAIL [$wm] $*" >&2
    if [ -n "${DESKTOP_SHOTS:-}" ]; then
        mkdir -p "$DESKTOP_SHOTS"
        shot "$DESKTOP_SHOTS/fail-$wm.png" || true
    fi
    exit 1
}

# Polls a command until it succeeds, for at most $1 seconds.
until_true() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

# Pixels of exactly this colour on the screen, read from the X server by the probe: a picture
# file of a 4K screen takes seconds to write and read on a loaded machine, longer than a wait.
count_colour() { "$probe" count "${1#\#}"; }
red() { count_colour '#ff0000'; }
no_red() { [ "$(red)" -eq 0 ]; }
some_red() { [ "$(red)" -gt 0 ]; }
red_is_not() { [ "$(red)" -ne "$1" ]; }
red_is() { [ "$(red)" -eq "$1" ]; }
# Within 1 %: the same digits drawn by a board started afresh differ by a few edge pixels.
red_near() { local r; r=$(red); [ $((r > $1 ? r - $1 : $1 - r)) -le $(($1 / 100)) ]; }

keys() { xdotool key --delay 40 "$@"; }
times() { # N KEY
    local list=()
    for _ in $(seq "$1"); do list+=("$2"); done
    keys "${list[@]}"
}

file_has() { grep -q "^$1"$'\r'"\?\$" "$home/Documents/config.ini" 2>/dev/null; }
visible_window() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
window_count() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
windows_are() { [ "$(window_count "$1")" -eq "$2" ]; }
alive() { kill -0 "$apppid" 2>/dev/null; }
gone() { ! alive; }
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
pointer() { [ "$("$probe")" = "$1" ]; }
saver() { [ "$("$probe" saver)" = "$1" ]; }

start_x() {
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 ${W}x${H}x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    until_true 10 test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$work/display")"
    "$wm" >/dev/null 2>&1 &
    wmpid=$!
    until_true 10 wm_running || fail "$wm did not start"
}

stop_x() {
    kill $wmpid $xvfb 2>/dev/null || true
    wait $wmpid $xvfb 2>/dev/null || true
    wmpid='' xvfb=''
}

# start_app KEY=VALUE ...: the board on a config.ini of these keys, in a home of its own.
start_app() {
    home=$(mktemp -d "$work/home.XXXX")
    mkdir -p "$home/Documents"
    printf '%s\r\n' '[SYS]' "$@" >"$home/Documents/config.ini"
    HOME=$home XDG_RUNTIME_DIR=$home XDG_CONFIG_HOME=$home/.config "$app" >"$home/log" 2>&1 &
    apppid=$!
    until_true 15 visible_window "^$AppTitle\$" || fail "the board did not appear"
    until_true 10 some_red || fail "the board shows no score"
    sleep 0.5 # the window manager's full-screen switch
}

stop_app() {
    kill $apppid 2>/dev/null || true
    wait $apppid 2>/dev/null || true
    apppid=''
}

# Where a click ends a countdown: the centre of its number's cell.
click_countdown_number() {
    xdotool mousemove $((W * 5038 / 10000)) $((H * 5765 / 10000)) click 1
}

countdowns_cover_the_board() {
    start_app PauseSeconds=60 RestSeconds=60 Color_Score=-65536 Color_Font=-16776961
    times 11 ctrl+a
    until_true 5 no_red || fail "the technical pause does not hide the digits"
    click_countdown_number
    until_true 5 some_red || fail "a click on the number does not end the technical pause"
    local before
    before=$(red)
    keys ctrl+b
    until_true 5 red_is_not "$before" || fail "Ctrl+B after the technical pause changes nothing"

    times 10 ctrl+a # 21 : 1
    keys ctrl+j
    until_true 5 file_has Score_Game1A=21 || fail "Ctrl+J did not record 21 : 1"
    file_has Score_Game1B=1 || fail "game 1 not recorded as 21 : 1"
    until_true 5 no_red || fail "the rest countdown does not hide the digits"
    click_countdown_number
    until_true 5 some_red || fail "a click on the number does not end the rest countdown"

    # The Menu key opens the context menu; its first item scores for side A.
    before=$(red)
    keys Menu
    sleep 0.5
    keys Down Return
    until_true 5 red_is_not "$before" || fail "Menu, Down, Return did not score A+1分"

    # The pointer leaves an idle board and comes back with a movement.
    xdotool mousemove 300 200
    sleep 0.3
    pointer visible || fail "the pointer is hidden right after a movement"
    until_true 6 pointer blank || fail "the pointer stays on an idle board"
    xdotool mousemove 320 220
    until_true 3 pointer visible || fail "the pointer does not come back with a movement"

    # Closing the window asks first; 取消 (Esc) keeps the board, 确定 (Enter) quits.
    keys alt+F4
    until_true 5 windows_are "^$AppTitle\$" 2 || fail "Alt+F4 does not ask"
    keys Escape
    until_true 5 windows_are "^$AppTitle\$" 1 || fail "Esc does not close the question"
    sleep 0.5
    alive || fail "取消 ended the program"
    keys alt+F4
    until_true 5 windows_are "^$AppTitle\$" 2 || fail "Alt+F4 does not ask a second time"
    keys Return
    until_true 5 gone || fail "确定 did not quit"
    wait $apppid 2>/dev/null || true
    apppid=''
}

held_key_counts_once() {
    start_app PauseSeconds=0 RestSeconds=0 Color_Score=-65536
    # A busy machine is where Qt takes repeats for fresh presses.
    for _ in 1 2 3; do
        sh -c 'while :; do :; done' &
        busy+=($!)
    done
    for hold in 0.9 1.2 1.5 2 2.5 3; do
        xdotool keydown ctrl+a
        sleep "$hold"
        xdotool keyup ctrl+a
        sleep 0.2
    done
    kill "${busy[@]}" 2>/dev/null || true
    busy=()
    times 21 ctrl+b
    keys ctrl+j
    until_true 5 file_has Score_Game1B=21 || fail "Ctrl+J did not record the game"
    file_has Score_Game1A=6 || fail "six holds of Ctrl+A gave $(grep Score_Game1A "$home/Documents/config.ini")"
    stop_app
}

settings_ok_applies() {
    # No Color_B_J yet: the board draws sky blue; the dialog offers aqua and OK applies it.
    start_app Color_Score=-65536
    # RemotePort is 0 unless set: the board opens no port.
    ! ss -ltnpH 2>/dev/null | grep -q "pid=$apppid," || fail "the board listens with RemotePort 0"
    ! pgrep -P "$apppid" >/dev/null || fail "a server process runs with RemotePort 0"
    ! grep -q -i -E 'HttpServer|WebSockets' "/proc/$apppid/maps" ||
        fail "the board loaded the web server's libraries"
    [ "$(count_colour '#87ceeb')" -gt 0 ] || fail "no sky blue boxes before the settings"
    keys Menu
    sleep 0.5
    keys Up Up Up Up Return # from the bottom: 判罚与结束, 退出, 关于, 设置
    until_true 5 visible_window '^设置$' || fail "the settings dialog did not open"
    # 确定: column 1 of the button row, the dialog's last row.
    local id info x y
    id=$(xdotool search --onlyvisible --name '^设置$' | head -1)
    info=$(xwininfo -id "$id")
    x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    xdotool mousemove $((x + 698 * 2628 / 10000)) $((y + 480 * 9615 / 10000)) click 1
    until_true 5 file_has Color_B_J=-16711681 || fail "OK did not write the settings"
    until_true 5 test "$(count_colour '#00ffff')" -gt 0 || fail "OK did not redraw the board"
    [ "$(count_colour '#87ceeb')" -eq 0 ] || fail "sky blue boxes left after OK"
    stop_app
}

# Debian's Mosquitto on a free loopback port: sets broker_port, broker_pid.
broker_port='' broker_pid=''
start_broker() {
    local attempt
    for attempt in 1 2 3 4 5; do
        broker_port=$((20000 + RANDOM % 30000))
        printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$broker_port" >"$work/mosquitto.conf"
        /usr/sbin/mosquitto -c "$work/mosquitto.conf" >/dev/null 2>&1 &
        broker_pid=$!
        busy+=("$broker_pid")
        if until_true 5 mosquitto_pub -h 127.0.0.1 -p "$broker_port" -t probe -n 2>/dev/null; then return 0; fi
        kill "$broker_pid" 2>/dev/null || true
    done
    fail "mosquitto could not listen on any port tried"
}

# The desk's match accepted with the settings dialog made before it: opening 设置 again shows the
# desk's names, and 确定 (Enter) keeps them instead of writing the old ones back over the match.
settings_after_desks_match() {
    start_broker
    start_app Color_Score=-65536 name1=旧名甲 name2=旧名乙 Term1=旧队 Court=3 BrokerHost=127.0.0.1 \
        "BrokerPort=$broker_port"
    keys Menu
    sleep 0.5
    keys Up Up Up Up Return # 设置
    until_true 5 visible_window '^设置$' || fail "the settings dialog did not open"
    keys Escape
    until_true 5 bash -c "! xdotool search --onlyvisible --name '^设置\$' >/dev/null 2>&1" ||
        fail "Esc did not close the settings dialog"
    mosquitto_pub -h 127.0.0.1 -p "$broker_port" -t badminton/courts/3/next -r -q 1 -m \
        '{"seq":7,"id":"MS-SF-1","num":"37","event":"男子单打","round":"半决赛","format":21,"A":{"team":"中国队","players":["石宇奇"]},"B":{"team":"丹麦队","players":["安赛龙"]}}'
    accept_offer() { keys ctrl+alt+m && file_has name1=石宇奇; }
    until_true 15 accept_offer || fail "the desk's match was not accepted with Ctrl+Alt+M"
    keys Menu
    sleep 0.5
    keys Up Up Up Up Return # 设置
    until_true 5 visible_window '^设置$' || fail "the settings dialog did not open again"
    sleep 0.3
    keys Return # 确定
    until_true 5 bash -c "! xdotool search --onlyvisible --name '^设置\$' >/dev/null 2>&1" ||
        fail "Enter did not confirm the settings dialog"
    until_true 5 file_has Color_B_J=-16711681 || fail "确定 wrote no settings"
    file_has name1=石宇奇 || fail "确定 wrote the old names over the desk's match: $(grep name1 "$home/Documents/config.ini")"
    file_has Term1=中国队 || fail "确定 wrote the old team over the desk's match"
    file_has Match_Id=MS-SF-1 || fail "the desk's match is gone"
    stop_app
    kill "$broker_pid" 2>/dev/null || true
}

fifteen_point_game() {
    start_app Points=15 PauseSeconds=0 RestSeconds=0 Color_Score=-65536
    times 13 ctrl+b
    times 16 ctrl+a # the 16th is refused: 15 : 13 is won
    keys ctrl+j
    until_true 5 file_has Score_Game1A=15 || fail "the 15-point game was not recorded"
    file_has Score_Game1B=13 || fail "the 15-point game not recorded as 15 : 13"
    file_has Match_Points=15 || fail "the match's format was not saved"
    stop_app
}

undo_and_redo() {
    start_app PauseSeconds=0 RestSeconds=0 Color_Score=-65536
    times 5 ctrl+a
    times 5 ctrl+z
    times 21 ctrl+b
    keys ctrl+j
    until_true 5 file_has Score_Game1B=21 || fail "Ctrl+J after five undone points"
    file_has Score_Game1A=0 || fail "five undone points were recorded"

    times 19 ctrl+b
    times 21 ctrl+a
    keys ctrl+j
    until_true 5 file_has Score_Game2A=21 || fail "game 2 not recorded"
    keys ctrl+z
    until_true 5 file_has cur_Game=2 || fail "Ctrl+Z did not take game 2 back in the file"
    file_has Score_Game2A=0 || fail "Ctrl+Z left game 2 in the file"
    # Only finished games are kept: the game in play is written as 0 : 0.
    file_has Score1=0 && file_has Score2=0 || fail "Ctrl+Z wrote the game in play into the file"
    keys ctrl+y
    until_true 5 file_has Score_Game2A=21 || fail "Ctrl+Y did not record game 2 again"
    file_has Score_Game2B=19 || fail "Ctrl+Y recorded another score"

    # A confirmed reset, then Ctrl+Z: the recorded games are back.
    keys ctrl+alt+r
    until_true 5 windows_are "^$AppTitle\$" 2 || fail "the reset does not ask"
    keys Return
    until_true 5 file_has cur_Game=1 || fail "the reset was not saved"
    keys ctrl+z
    until_true 5 file_has cur_Game=3 || fail "Ctrl+Z did not bring the match back"
    file_has Score_Game1B=21 && file_has Score_Game2A=21 || fail "the games are not back"
    stop_app
}

# A game recorded, taken back, played on otherwise, then a crash: the next start shows the game in
# play as it stood (20 : 5), never the undone 21 : 0; config.ini still holds no point in play. After
# the confirmed 退出 the next start shows 0 : 0, as it always has.
crash_after_undone_game() {
    start_app PauseSeconds=0 RestSeconds=0 Color_Score=-65536
    local zero played
    zero=$(red) # 0 : 0
    times 21 ctrl+a
    keys ctrl+j
    until_true 5 file_has Score_Game1A=21 || fail "game 1 not recorded"
    keys ctrl+z ctrl+z
    until_true 5 file_has Score_Game1A=0 || fail "Ctrl+Z did not take game 1 back"
    times 5 ctrl+b # 20 : 5
    sleep 0.5
    played=$(red)
    kill -9 "$apppid"
    wait "$apppid" 2>/dev/null || true
    apppid=''
    file_has cur_Game=1 && file_has Score1=0 && file_has Score2=0 ||
        fail "the file after the crash holds points in play: $(tr -d '\r' <"$home/Documents/config.ini" | grep -E '^(cur_Game|Score[12])=' | tr '\n' ' ')"
    HOME=$home XDG_RUNTIME_DIR=$home XDG_CONFIG_HOME=$home/.config "$app" >>"$home/log" 2>&1 &
    apppid=$!
    until_true 15 visible_window "^$AppTitle\$" || fail "the board did not start again"
    [ $((played - zero)) -gt $((zero / 10)) ] || fail "20 : 5 and 0 : 0 look alike ($played, $zero red pixels)"
    until_true 10 red_near "$played" || fail "the board after the crash does not show the game in play (20 : 5): $(red) red pixels, $played before"
    keys ctrl+j # nothing to record
    sleep 0.5
    file_has Score_Game1A=0 || fail "Ctrl+J after the restart recorded a game"
    # The confirmed 退出 (the context menu's last given item, then Enter), and a start at 0 : 0.
    keys Menu
    sleep 0.5
    keys Up Up Return
    until_true 5 windows_are "^$AppTitle\$" 2 || fail "退出 does not ask"
    keys Return
    until_true 10 bash -c "! kill -0 $apppid 2>/dev/null" || fail "the confirmed 退出 did not quit"
    wait "$apppid" 2>/dev/null || true
    HOME=$home XDG_RUNTIME_DIR=$home XDG_CONFIG_HOME=$home/.config "$app" >>"$home/log" 2>&1 &
    apppid=$!
    until_true 15 visible_window "^$AppTitle\$" || fail "the board did not start after 退出"
    until_true 10 red_is "$zero" || fail "the board after the confirmed 退出 does not show 0 : 0"
    stop_app
}

# The pointer hidden by idleness stays hidden when a countdown opens under it.
pointer_stays_hidden_under_countdown() {
    start_app PauseSeconds=60 RestSeconds=60 Color_Score=-65536
    xdotool mousemove $((W / 2)) $((H / 2))
    until_true 6 pointer blank || fail "the pointer stays on an idle board"
    times 11 ctrl+a
    sleep 1
    pointer blank || fail "the technical pause shows the hidden pointer"
    keys ctrl+alt+z
    sleep 0.5
    pointer blank || fail "the time-out window shows the hidden pointer"
    xdotool mousemove $((W / 2 + 30)) $((H / 2 + 30))
    until_true 3 pointer visible || fail "the pointer does not come back over the countdown"
    stop_app
}

# Window $1 is stacked above window $2 (names), in the window manager's own order.
stacked_above() {
    local upper lower order
    upper=$(xdotool search --onlyvisible --name "$1" | head -n 1)
    lower=$(xdotool search --onlyvisible --name "$2" | head -n 1)
    [ -n "$upper" ] && [ -n "$lower" ] || return 1
    order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/, /\n/g' |
        while read -r id; do printf '%d\n' "$id"; done)
    [ "$(grep -n -x "$upper" <<<"$order" | cut -d: -f1)" -gt \
      "$(grep -n -x "$lower" <<<"$order" | cut -d: -f1)" ]
}

# The remote window keeps the board's keys working and stays over a countdown. Any port serves:
# the window shows whether or not it could be opened.
remote_window_over_countdown() {
    start_app PauseSeconds=60 RemotePort=$((20000 + RANDOM % 20000)) Color_Score=-65536
    keys ctrl+alt+n
    until_true 5 visible_window '^远程控制$' || fail "Ctrl+Alt+N shows no remote window"
    sleep 0.5
    times 11 ctrl+a # typed while the remote window has the keyboard
    until_true 5 visible_window '^计时$' || fail "the board's keys do nothing under the remote window"
    sleep 0.5
    stacked_above '^远程控制$' '^计时$' || fail "the countdown hides the remote window"
    stop_app
}

# A board driven from elsewhere (the phone, the desk) gets no local input for a whole match: the
# screen saver must not blank it. Once the board quits, the saver is the desktop's again.
screen_stays_awake() {
    xset s 3 0
    saver off || fail "the screen saver is on before the test"
    start_app Color_Score=-65536
    sleep 6 # no X input for twice the saver's time
    saver off || fail "the screen saver blanked the running board"
    stop_app
    until_true 8 saver on || fail "the screen saver stays held off after the board quit"
    xset s reset
    xset s off
}

# Height in pixels of what is drawn in exactly this colour.
colour_height() {
    shot "$work/screen.png"
    convert "$work/screen.png" -alpha off -fill black +opaque "$1" -fill white -opaque "$1" \
        -trim -format '%h' info:
}

fitted_score_on_4k() {
    start_app Size_Score=0 Color_Score=-65536 PauseSeconds=0
    local row=$((H * 55 * 10 / 1016)) # the points row: 55 of 101.6 shares
    local digits
    digits=$(colour_height '#ff0000')
    [ $((digits * 100)) -ge $((row * 35)) ] ||
        fail "fitted digits $digits px high in a points row of $row px"
    stop_app
}

for wm in "${wms[@]}"; do
    start_x
    countdowns_cover_the_board
    settings_ok_applies
    if [ "$wm" = "${wms[0]}" ]; then
        held_key_counts_once
        settings_after_desks_match
        fifteen_point_game
        undo_and_redo
        crash_after_undone_game
        screen_stays_awake
    fi
    pointer_stays_hidden_under_countdown
    remote_window_over_countdown
    stop_x
    echo "desktop checks passed under $wm"
done

wm=${wms[0]}
W=3840
H=2160
start_x
fitted_score_on_4k
stop_x
echo "fitted text checked at ${W} × ${H} under $wm"
