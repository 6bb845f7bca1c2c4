#!/usr/bin/env bash
# Starts the real program under Xvfb at 1920 × 1080 with a window manager (openbox), plays part of
# a match with real key events and saves pictures of the board, a countdown, the about window and the settings dialog in docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh xvfb xauth xdotool imagemagick openbox >/dev/null
scripts/build.sh

home=$(mktemp -d)
trap 'kill ${app:-} ${wm:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$home"' EXIT
mkdir -p "$home/Documents"
# Game 1 recorded at 21 : 17; game 2 about to start.
printf '%s\r\n' '[SYS]' 'cur_Game=2' 'Score_Game1A=21' 'Score_Game1B=17' \
    'name1=石宇奇' 'name2=安赛龙' 'Term1=中国队' 'Term2=丹麦队' 'MatchName=男单半决赛' \
    'Color_L=-16711681' 'PauseSeconds=60' 'RestSeconds=120' >"$home/Documents/config.ini"

# An X server of this size on a free display, openbox, and the board on $home's config.ini.
start_board() { # width height
    : >"$home/display"
    Xvfb -displayfd 3 -screen 0 "$1x$2x24" -nolisten tcp 3>"$home/display" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$home/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$home/display")"
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 1
    build/scoreboard >/dev/null 2>&1 &
    app=$!
    sleep 2
}
export HOME=$home XDG_RUNTIME_DIR=$home
start_board 1920 1080

keys() { for k in "$@"; do xdotool key --delay 40 "$k"; done; }
shot() { sleep 0.6; import -window root "docs/$1.png"; }
window_shot() { # title file
    sleep 0.6
    local id
    id=$(xdotool search --name "^$1\$" | head -1)
    [ -n "$id" ] || { echo "no window $1" >&2; exit 1; }
    import -window "$id" "docs/$2.png"
}

# Side A reaches 11 first: the technical pause covers the board.
for _ in $(seq 10); do keys ctrl+a; done
for _ in $(seq 8); do keys ctrl+b; done
keys ctrl+a
sleep 1.2
shot countdown
xdotool mousemove 960 625 click 1 # the number: a click ends the pause
for _ in $(seq 4); do keys ctrl+a; done
for _ in $(seq 4); do keys ctrl+b; done
keys ctrl+f
shot board

# The context menu from the keyboard: Up from the bottom passes 判罚与结束 and 退出 to 关于,
# then 设置.
xdotool mousemove 960 300 click 3
keys Up Up Up Return
window_shot 关于 about
xdotool mousemove 1223 756 click 1
xdotool mousemove 960 300 click 3
keys Up Up Up Up Return
window_shot 设置 settings
kill $app $wm $xvfb 2>/dev/null || true
wait 2>/dev/null || true

# Boards whose text sizes are all 0 (fitted), on a laptop screen and on a 4K screen.
fitted() { # width height file
    printf '%s\r\n' '[SYS]' 'cur_Game=2' 'Score_Game1A=21' 'Score_Game1B=17' \
        'name1=Kidambi Srikanth' 'name2=石宇奇' 'Term1=中国国家羽毛球队一队' 'Term2=India' \
        'MatchName=男单半决赛' 'Color_L=-16711681' 'Size_Term=0' 'Size_person=0' 'Size_BJ=0' \
        'Size_Score=0' 'Size_Bottom=0' 'Size_T=0' 'Size_Timer=0' >"$home/Documents/config.ini"
    start_board "$1" "$2"
    for _ in $(seq 9); do keys ctrl+a; done
    for _ in $(seq 7); do keys ctrl+b; done
    sleep 0.6
    import -window root "docs/$3.png"
    kill $app $wm $xvfb 2>/dev/null || true
    wait 2>/dev/null || true
}
fitted 1366 768 fitted-1366x768
fitted 3840 2160 fitted-3840x2160
echo "pictures in docs/: $(ls docs | tr '\n' ' ')"
