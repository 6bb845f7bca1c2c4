#!/usr/bin/env bash
# Builds the benchmarks and prints their figures as a Markdown table.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh xvfb xauth >/dev/null
scripts/build.sh

bench=build/bench/bench_board
tmp=$(mktemp -d)
trap 'kill ${xvfb:-} 2>/dev/null || true; rm -rf "$tmp"' EXIT

screen_config() { # width height -> offscreen platform argument
    printf '{"screens":[{"name":"S","x":0,"y":0,"width":%d,"height":%d,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]}' \
        "$1" "$2" >"$tmp/$1.json"
    echo "offscreen:configfile=$tmp/$1.json"
}
field() { # name key <<< "line" -> value of key=value
    grep -o "$1=[0-9.]*" | head -1 | cut -d= -f2
}
page() { # name script args... -> its figures; a page run that fails says which, and why
    local out
    if ! out=$(MOSQUITTO=/usr/sbin/mosquitto tests/browser/run.sh --script "${@:2}" 2>"$tmp/$1.err"); then
        echo "bench: the $1 benchmark failed:" >&2
        grep -v XDG_RUNTIME_DIR "$tmp/$1.err" | tail -15 >&2
        exit 1
    fi
    printf '%s\n' "$out"
}
run() { # platform mode n -> the figures line
    QT_QPA_PLATFORM=$1 XDG_RUNTIME_DIR=$tmp "$bench" "$2" "$3" 2>/dev/null | grep -E "n=[0-9]+"
}

hd=$(screen_config 1920 1080)
uhd=$(screen_config 3840 2160)
keys_hd=$(run "$hd" keys 2000)
keys_uhd=$(run "$uhd" keys 2000)
label_hd=$(run "$hd" label 2000)
label_uhd=$(run "$uhd" label 2000)
record=$(run "$hd" record 300)
# The board and its console (a laptop and a TV), 100,000 of today's results in the court's log.
printf '{"screens":[{"name":"L","x":0,"y":0,"width":1366,"height":768,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},{"name":"TV","x":1366,"y":0,"width":1920,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]}' >"$tmp/two.json"
record_log=$(run "offscreen:configfile=$tmp/two.json" recordlog 50)
remote_run=$(run "$hd" remote 100) # both figures from one run
remote=$(grep remote_to_paint <<<"$remote_run")
remote_keys=$(grep key_to_paint_same_run <<<"$remote_run")
relay=$(run "$hd" relay 100) # the remote's floor, beside it
settings=$(run "$hd" settings 100)
churn_run=$(QT_QPA_PLATFORM=$hd XDG_RUNTIME_DIR=$tmp "$bench" churn 2000 2>/dev/null)
churn=$(grep key_to_paint_churn <<<"$churn_run")
churn_rate=$(grep -o 'churn_connects_per_s=[0-9]*' <<<"$churn_run" | cut -d= -f2)

# The hall's broker: keys with it up, down and black-holed (one run), and a point on a board to
# the hall page's tile with twelve boards publishing.
scripts/deps.sh mosquitto chromium >/dev/null
broker_port=$(python3 tests/scripts/free_port.py)
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$broker_port" >"$tmp/mosquitto.conf"
/usr/sbin/mosquitto -c "$tmp/mosquitto.conf" >/dev/null 2>&1 &
mosq=$!
sleep 0.5
broker_keys=$(BROKER_PORT=$broker_port QT_QPA_PLATFORM=$hd XDG_RUNTIME_DIR=$tmp "$bench" broker 2000 2>/dev/null)
kill $mosq
hall=$(page hall hall.mjs build/tests/board_harness /usr/bin/chromium network/pages --bench 200)
hall=$(grep hall_tile <<<"$hall")
# The desk: an assignment to the operator's notice, and the operator's key to the desk page.
desk=$(page desk desk.mjs build/tests/board_harness /usr/bin/chromium network/pages \
    tests/screens/laptop_tv.json --bench 100)
result=$(page results results.mjs build/tests/board_harness /usr/bin/chromium network/pages \
    tests/screens/laptop_tv.json --bench 50)
result=$(grep desk_result <<<"$result")
# A hall of 40 courts: the 12 real boards and 28 more courts, each published by a real
# scoreboard-mqtt of its own.
hall40=$(page hall40 hall.mjs build/tests/board_harness /usr/bin/chromium network/pages --bench 200 \
    --courts 40)
desk40=$(page desk40 desk.mjs build/tests/board_harness /usr/bin/chromium network/pages \
    tests/screens/laptop_tv.json --bench 100 --courts 40)
result40=$(page results40 results.mjs build/tests/board_harness /usr/bin/chromium network/pages \
    tests/screens/laptop_tv.json --bench 100 --courts 40)
result40=$(grep desk_result <<<"$result40")
repainted=$(QT_QPA_PLATFORM=$hd XDG_RUNTIME_DIR=$tmp "$bench" keys 2 2>/dev/null | grep -E "^(painted|relaid)")

# Start-up under a real X server: process start to the first painted frame, board against a bare
# full-screen QWidget, alternating, median of 25 each.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
display=:$(cat "$tmp/display")
startup() { # mode -> "ms rss_kb"
    local t0 out
    t0=$(date +%s%N)
    out=$(DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$tmp "$bench" "$1" 2>/dev/null)
    local t1 rss
    t1=$(echo "$out" | awk '/first_frame_ns/ {print $2}')
    rss=$(echo "$out" | awk '/peak_rss_kb/ {print $2}')
    echo "$(( (t1 - t0) / 1000 )) $rss"
    # The board's own marks: each stretch of its start-up, in µs.
    if [ "$1" = firstframe ]; then
        echo "$out" | awk -v t0="$t0" -v t1="$t1" '/_ns/ {m[$1]=$2} END {
            printf "%d %d %d %d %d %d\n", (m["main_ns"]-t0)/1000, (m["qapplication_ns"]-m["main_ns"])/1000,
                (m["setup_ns"]-m["qapplication_ns"])/1000, (m["built_ns"]-m["setup_ns"])/1000,
                (m["about_ns"]-m["built_ns"])/1000, (t1-m["about_ns"])/1000 }' >>"$tmp/stretches"
    fi
}
board_ms=() bare_ms=() board_rss=() bare_rss=() text_ms=() text_rss=() net_ms=()
for _ in $(seq 25); do
    read -r ms rss < <(startup firstframe); board_ms+=("$ms"); board_rss+=("$rss")
    read -r ms _ < <(startup firstframenet); net_ms+=("$ms")
    read -r ms rss < <(startup bare); bare_ms+=("$ms"); bare_rss+=("$rss")
    read -r ms rss < <(startup baretext); text_ms+=("$ms"); text_rss+=("$rss")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
bm=$(median "${board_ms[@]}"); am=$(median "${bare_ms[@]}")
br=$(median "${board_rss[@]}"); ar=$(median "${bare_rss[@]}")
tm=$(median "${text_ms[@]}"); tr=$(median "${text_rss[@]}")
nm=$(median "${net_ms[@]}")

ms() { awk -v us="$1" 'BEGIN {printf "%.2f ms", us / 1000}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f×", a / b}'; }

desk_rows() { # figures hall goal: the desk's two rows
    local d line what
    for d in offer accept; do
        line=$(grep "desk_$d" <<<"$1")
        [ $d = offer ] && what="An assignment published at the desk to the operator's notice" \
            || what="The operator's Ctrl+Alt+M to the desk page showing the match"
        echo "| $what, $2 | $(field median_ms <<<"$line") ms | $(field p99_ms <<<"$line") ms | $3 |"
    done
}

echo
echo "| Measure | Median | 99th percentile | Goal |"
echo "|---|---|---|---|"
echo "| Key to painted board, 1920 × 1080 | $(ms "$(field median_us <<<"$keys_hd")") | $(ms "$(field p99_us <<<"$keys_hd")") ($(ratio "$(field p99_us <<<"$keys_hd")" "$(field median_us <<<"$keys_hd")")) | ≤ 1 ms, p99 ≤ 3× |"
echo "| … floor: a lone QLabel's setText painted, 1920 × 1080 | $(ms "$(field median_us <<<"$label_hd")") (board $(ratio "$(field median_us <<<"$keys_hd")" "$(field median_us <<<"$label_hd")")) | $(ms "$(field p99_us <<<"$label_hd")") | |"
echo "| Key to painted board, 3840 × 2160 | $(ms "$(field median_us <<<"$keys_uhd")") | $(ms "$(field p99_us <<<"$keys_uhd")") ($(ratio "$(field p99_us <<<"$keys_uhd")" "$(field median_us <<<"$keys_uhd")")) | ≤ 4 ms, p99 ≤ 3× |"
echo "| … floor: a lone QLabel's setText painted, 3840 × 2160 | $(ms "$(field median_us <<<"$label_uhd")") (board $(ratio "$(field median_us <<<"$keys_uhd")" "$(field median_us <<<"$label_uhd")")) | $(ms "$(field p99_us <<<"$label_uhd")") | |"
echo "| Remote \"+1\" (WebSocket, local) to painted board, 1920 × 1080 | $(ms "$(field median_us <<<"$remote")") | $(ms "$(field p99_us <<<"$remote")") | |"
echo "| … a key press in the same run | $(ms "$(field median_us <<<"$remote_keys")") | $(ms "$(field p99_us <<<"$remote_keys")") | |"
echo "| … floor: a minimal relay (a Qt WebSocket server process, a pipe, a QLabel painted), at the remote's pace | $(ms "$(field median_us <<<"$relay")") (remote $(ratio "$(field median_us <<<"$remote")" "$(field median_us <<<"$relay")")) | $(ms "$(field p99_us <<<"$relay")") | remote ≤ 1.2× |"
echo "| Key to painted board, another process churning ${churn_rate} connections a second, 远程控制 open | $(ms "$(field median_us <<<"$churn")") | $(ms "$(field p99_us <<<"$churn")") | < 50 ms |"
for b in up down blackholed; do
    line=$(grep "key_to_paint_broker_$b" <<<"$broker_keys")
    echo "| Key to painted board, hall's broker $b | $(ms "$(field median_us <<<"$line")") | $(ms "$(field p99_us <<<"$line")") | as without a broker |"
done
echo "| A point on a board to its hall page tile, 12 boards publishing | $(field median_ms <<<"$hall") ms | $(field p99_ms <<<"$hall") ms | ≤ 1 s |"
desk_rows "$desk" "12 boards" "≤ 1 s"
echo "| The deciding 下一局 to its result on the desk page, 12 boards | $(field median_ms <<<"$result") ms | $(field p99_ms <<<"$result") ms | ≤ 1 s |"
line=$(grep hall_tile <<<"$hall40")
echo "| A point on a board to its hall page tile, 40 courts (12 boards, 28 scoreboard-mqtt) | $(field median_ms <<<"$line") ms | $(field p99_ms <<<"$line") ms | ≤ 100 ms p99 |"
desk_rows "$desk40" "40 courts" "≤ 100 ms p99"
echo "| The deciding 下一局 to its result on the desk page, 40 courts | $(field median_ms <<<"$result40") ms | $(field p99_ms <<<"$result40") ms | ≤ 100 ms p99 |"
layout=$(grep hall_layout <<<"$hall40")
echo "| The hall page, 40 tiles at 1920 × 1080: all on screen / smallest points / names under their team's | $(field fits <<<"$layout" | sed 's/1/yes/;s/0/no/') / $(field points_px <<<"$layout") px / $(field names_under_team <<<"$layout") | | yes / ≥ 40 px (25 mm on a 55-inch TV, read from 5 m) / 0 |"
echo "| Recording a game (Ctrl+J, file written) | $(ms "$(field median_us <<<"$record")") | $(ms "$(field p99_us <<<"$record")") | ≤ 5 ms |"
echo "| … the deciding one, 100,000 of today's results logged, console shown | $(ms "$(field median_us <<<"$record_log")") | $(ms "$(field p99_us <<<"$record_log")") | ≤ 5 ms |"
echo "| Confirming the settings dialog | $(ms "$(field median_us <<<"$settings")") | $(ms "$(field p99_us <<<"$settings")") | |"
echo "| Start-up to first frame (Xvfb), board / bare window | $bm µs / $am µs = $(ratio "$bm" "$am") | | ≤ 1.3× |"
echo "| Peak memory, board / bare window | $br KiB / $ar KiB = $(ratio "$br" "$ar") | | ≤ 1.3× |"
echo "| Start-up, board / bare window with one line of Chinese text | $bm µs / $tm µs = $(ratio "$bm" "$tm") | | |"
echo "| Start-up, board with its remote port and the hall's broker set / the same board without | $nm µs / $bm µs = $(ratio "$nm" "$bm") | | ≤ 1.05× |"
echo "| Peak memory, board / bare window with one line of Chinese text | $br KiB / $tr KiB = $(ratio "$br" "$tr") | | |"
echo
stretch() { awk -v c="$1" '{print $c}' "$tmp/stretches" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "    board's start-up, medians in µs: exec to main() $(stretch 1), QApplication (X connection) $(stretch 2),"
echo "    fonts and translations $(stretch 3), session and board built $(stretch 4), about window $(stretch 5),"
echo "    shown to first painted frame $(stretch 6)"
echo "$repainted" | sed 's/^/    /'
