#!/usr/bin/env bash
# The score sheets of the real program: a singles match of three games with a warning, a fault
# and a shuttle changed, and a doubles match retired in its third game with cards, played on a
# court's config.ini; `scoreboard --score-sheets` writes a PDF each (no display); each read back
# as text with its word positions (pdftotext -bbox) and as a picture (pdftoppm).
#   score_sheets_test.sh SCOREBOARD MATCH_PLAYER [PICTURES_DIR]
set -euo pipefail
app=$1 player=$2 pictures=${3:-}
for tool in pdftotext pdftoppm python3; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool missing; scripts/test installs poppler-utils" >&2; exit 1; }
done
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
docs=$work/home/Documents
mkdir -p "$docs"
config=$docs/config.ini
printf '[SYS]\r\nPauseSeconds=0\r\nRestSeconds=0\r\nCourt=3\r\nname1=石宇奇\r\nname2=安赛龙\r\nTerm1=中国队\r\nTerm2=丹麦队\r\n' >"$config"
# Singles: 21-17 (a warning at 10 : 7), 19-21 (a shuttle changed, a fault at 5 : 3), 30-29.
deuce=()
for _ in $(seq 10); do deuce+=(A+1 B+1); done
"$player" "$config" 1797400000000 "A+1*10" "B+1*7" warning:B1 "A+1*6" "B+1*10" "A+1*5" next \
    note:shuttle "A+1*5" "B+1*3" fault:A1 "A+1*14" "B+1*17" next \
    "A+1*19" "B+1*19" "${deuce[@]}" A+1 next
# Doubles, another match: 21-15, 18-21, retired at 6 : 4 in the third (a warning to 王昶 first).
sed -i -e 's/^name1=.*/name1=梁伟铿\/王昶\r/' -e 's/^name2=.*/name2=阿斯特鲁普\/拉斯穆森\r/' "$config"
"$player" "$config" 1797500000000 reset "A+1*15" "B+1*15" "A+1*6" next \
    "B+1*18" "A+1*18" "B+1*3" next warning:A2 "A+1*6" "B+1*4" retired:B

out=$work/sheets
HOME=$work/home DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM= "$app" --score-sheets "$out" >"$work/said" 2>&1 ||
    fail "--score-sheets failed: $(cat "$work/said")"
grep -q '记分表：2 份已写入' "$work/said" || fail "it said: $(cat "$work/said")"
mapfile -t sheets < <(ls "$out"/*.pdf)
[ ${#sheets[@]} -eq 2 ] || fail "${#sheets[@]} sheets written, not 2"

# The text as a reader sees it: every character as drawn. (With a font whose glyphs the Kangxi
# radicals share, Qt's PDF reads 石 back as the radical ⽯: a search for a player finds nothing.)
text() { pdftotext "$@" -; }
says() { # FILE WORD
    grep -qF -- "$2" "$1"
}
radicals() { # FILE: no character of the radicals' blocks (U+2E80–U+2FDF)
    python3 - "$1" <<'PY'
import sys
bad = sorted({c for c in open(sys.argv[1], encoding='utf-8').read() if 0x2e80 <= ord(c) <= 0x2fdf})
sys.exit(f"radicals in the text: {''.join(bad)}" if bad else 0)
PY
}

# Each game's grid, read from the words' positions: the numbers in a game's rows, left to right,
# must be each rally's new score in order; the header and the end say who played and how.
check() { # PDF EXPECTED_GAMES_JSON WORDS…
    local pdf=$1 games=$2
    shift 2
    text -bbox "$pdf" >"$work/words.html"
    text -layout "$pdf" >"$work/text"
    for word in "$@"; do says "$work/text" "$word" || fail "$(basename "$pdf") does not say $word"; done
    radicals "$work/text" || fail "$(basename "$pdf"): the text is not what is drawn"
    python3 - "$work/words.html" "$games" <<'PY' || fail "$(basename "$pdf"): the grids do not read as played"
import json, re, sys
words = re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>', open(sys.argv[1]).read())
games = json.loads(sys.argv[2])
# The grids' tops: each "第N局" title; a game's numbers lie between its title and the next.
titles = sorted(float(y) for x, y, w in words if re.fullmatch(r'第\d局', w))
if len(titles) != len(games):
    sys.exit(f"{len(titles)} game titles, {len(games)} games")
bounds = titles + [1e9]
for g, winners in enumerate(games):
    cells = sorted((float(x), int(w)) for x, y, w in words
                   if w.isdigit() and bounds[g] + 5 < float(y) < bounds[g + 1] - 5 and float(x) > 130)
    a = b = 0
    want = []
    for w in winners:
        if w == 'A': a += 1; want.append(a)
        else: b += 1; want.append(b)
    got = [n for _, n in cells]
    if got != want:
        sys.exit(f"game {g + 1}: {got} for {want}")
PY
}
for f in "${sheets[@]}"; do
    text "$f" >"$work/which"
    if says "$work/which" 石宇奇; then singles=$f; elif says "$work/which" 梁伟铿; then doubles=$f; fi
done
[ -n "${singles:-}" ] && [ -n "${doubles:-}" ] || fail "the two matches are not both there"
check "$singles" "$(python3 -c '
print(__import__("json").dumps(["A"*10+"B"*7+"A"*6+"B"*10+"A"*5, "A"*5+"B"*4+"A"*14+"B"*17, "A"*19+"B"*19+"AB"*10+"A"]))' )" \
    石宇奇 安赛龙 中国队 丹麦队 '胜方：石宇奇' '21-17' '19-21' '30-29' '警' '违' '球' '裁判员签名' '裁判长签名' \
    羽毛球比赛记分表 项目 轮次 场次 场地 裁判员 发球裁判员 开始 结束 用时 换球 第1局 第2局 第3局 比分 \
    赛事 '赛制：21分制' '发球裁判员签名'
echo "singles: three games, every rally's score in the row of the next server, in order; the cards and the shuttle marked"
check "$doubles" "$(python3 -c '
print(__import__("json").dumps(["A"*15+"B"*15+"A"*6, "B"*18+"A"*18+"B"*3, "A"*6+"B"*4]))' )" \
    梁伟铿 王昶 阿斯特鲁普 拉斯穆森 '胜方：梁伟铿/王昶' '阿斯特鲁普/拉斯穆森 退赛' '21-15' '18-21' '6-4'
echo "doubles: four rows a game, the retirement in the third game and the warning to 王昶"
pdftoppm -png -r 40 "$singles" "$work/singles"
pdftoppm -png -r 40 "$doubles" "$work/doubles"
[ -s "$work/singles-1.png" ] && [ -s "$work/doubles-1.png" ] || fail "the sheets do not turn into pictures"
[ ! -e "$work/singles-2.png" ] && [ ! -e "$work/doubles-2.png" ] || fail "a sheet runs past one page"
if [ -n "$pictures" ]; then
    pdftoppm -png -r 80 -singlefile "$singles" "$pictures/sheet-singles"
    pdftoppm -png -r 80 -singlefile "$doubles" "$pictures/sheet-doubles"
fi
echo "each sheet one A4 page, as a picture too"

# Ids that clean to one file name each get a sheet of their own, and the count said is the files
# written; a link planted where a sheet goes is refused, and the file it names is left alone.
clash=$work/clash
mkdir -p "$clash/home/Documents" "$clash/sheets"
python3 - "$docs/results.jsonl" "$clash/home/Documents/results.jsonl" <<'PY'
import json, sys
first = json.loads(open(sys.argv[1], encoding='utf-8').readline())
ids = ['M.37', 'M_37', 'M/37', 'M 37', 'X' * 64 + 'a', 'X' * 64 + 'b']
with open(sys.argv[2], 'w', encoding='utf-8') as out:
    for i in ids:
        out.write(json.dumps(dict(first, id=i), ensure_ascii=False) + '\n')
PY
echo precious >"$work/elsewhere"
ln -s "$work/elsewhere" "$clash/sheets/M_37-4.pdf"
HOME=$clash/home DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM= "$app" --score-sheets "$clash/sheets" >"$clash/said" 2>&1 &&
    fail "--score-sheets wrote through a link and said it succeeded: $(cat "$clash/said")"
grep -q '记分表：5 份已写入' "$clash/said" || fail "it said: $(cat "$clash/said")"
grep -q '符号链接' "$clash/said" || fail "the link was not named as the reason: $(cat "$clash/said")"
[ "$(cat "$work/elsewhere")" = precious ] || fail "the sheet went through the link"
[ "$(find "$clash/sheets" -name '*.pdf' -type f | wc -l)" -eq 5 ] || fail "not 5 sheets: $(ls "$clash/sheets")"
echo "six ids that clean alike: a sheet each, the link refused and said"

# A pipe in the log's place would hang the reader for ever: nothing is read, the command ends.
fifo=$work/fifo
mkdir -p "$fifo/home/Documents"
mkfifo "$fifo/home/Documents/results.jsonl"
HOME=$fifo/home DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM= timeout 20 "$app" --score-sheets "$fifo/sheets" >"$fifo/said" 2>&1 ||
    fail "--score-sheets on a pipe: $? $(cat "$fifo/said")"
grep -q '记分表：0 份已写入' "$fifo/said" || fail "it said: $(cat "$fifo/said")"
echo "a pipe for a log: nothing read, no hang"
