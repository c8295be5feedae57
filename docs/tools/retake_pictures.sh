#!/usr/bin/env bash
# Takes the user guide's pictures (docs/images) again from the real program:
# build/bin's harvelo, copied with its 归属地 module into a folder of its own
# whose harvelo.ini points the search host at fake_search_service.py on
# 127.0.0.1, on a virtual display with openbox for the window frames, driven
# with xdotool and captured with ImageMagick's import. Never against the
# real service.
#
#   docs/tools/retake_pictures.sh [OUTPUT_FOLDER]
#
# OUTPUT_FOLDER defaults to docs/images. SCREEN (default 1280x1024) and
# QT_SCALE_FACTOR (default 1) take the pictures on another screen, e.g.
# SCREEN=1024x768 QT_SCALE_FACTOR=2 docs/tools/retake_pictures.sh /tmp/x
# to look at the window at scale 2. Look at every picture afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(realpath -m "${1:-$root/docs/images}")
screen=${SCREEN:-1280x1024}
if [ -z "${HARVELO_PICTURES_INSIDE:-}" ]; then
    mkdir -p "$out"
    exec env HARVELO_PICTURES_INSIDE=1 "$root/scripts/with-display.sh" -s "-screen 0 ${screen}x24" "$0" "$out"
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf -- "$work"
}
trap cleanup EXIT

openbox >/dev/null 2>&1 &
pids+=($!)

# The program and its modules, as a copy of bin/ with the modules beside it.
mkdir -p "$work/bin" "$work/harvelo" "$work/home"
cp "$root/build/bin/harvelo" "$work/bin/"
find "$root/build/lib" -name 'harvelo_*.so' -exec cp {} "$work/harvelo/" \; 2>/dev/null || true
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# The check page comes once, at the sixth search request.
python3 "$root/docs/tools/fake_search_service.py" "$port" 6 >"$work/requests.log" &
pids+=($!)
printf '[config]\r\nhost=127.0.0.1:%s\r\nspeed=3\r\nmaxpage=3\r\nquchong=1\r\n' "$port" >"$work/bin/harvelo.ini"
: >"$work/keywords.txt"
for city in 广州 深圳 东莞 佛山 中山 珠海 惠州 江门 肇庆 汕头; do
    for product in 服装 服饰 鞋业 箱包; do
        printf '%s %s 手机：\n' "$city" "$product" >>"$work/keywords.txt"
    done
done

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-background-networking --disable-component-update --no-first-run"
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
export QT_QPA_PLATFORM=xcb

requests() { wc -l <"$work/requests.log"; }
window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1; }
wait_window() {
    local id=""
    for _ in $(seq 150); do
        id=$(window "$1")
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    echo "no window \"$1\"" >&2
    return 1
}
wait_gone() { for _ in $(seq 100); do [ -z "$(window "$1")" ] && return 0; sleep 0.2; done; return 1; }
wait_requests() { for _ in $(seq 600); do [ "$(requests)" -ge "$1" ] && return 0; sleep 0.2; done; return 1; }
# A window's client area, in screen pixels (xwininfo's, not xdotool's,
# which counts a reparenting window manager's frame in twice).
client() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {print x, y, w, h}'
}
origin() { client "$main" | cut -d' ' -f1,2; }
click_at() { xdotool mousemove "$1" "$2" click 1; }
# Command bar button i (0 = 导入): 56 pixels apart, 55 x 23, scaled.
scale=${QT_SCALE_FACTOR:-1}
button() {
    read -r x y < <(origin)
    click_at "$(python3 -c "print(int($x + (56 * $1 + 27) * $scale))")" "$(python3 -c "print(int($y + 12 * $scale))")"
}
answer() { xdotool windowfocus --sync "$1"; [ -n "${2:-}" ] && xdotool type --delay 10 "$2"; xdotool key Return; }
# A picture of the main window with its frame, and whatever lies over it.
shot() {
    local x y w h
    read -r x y w h < <(client "$main")
    # openbox's frame: a title bar above the client area, a border around it.
    local top=22 side=1
    import -window root -crop "$((w + 2 * side))x$((h + top + side))+$((x - side))+$((y - top))" +repage "$out/$1"
    echo "took $1"
}
shot_window() { import -frame -window "$2" "$out/$1"; echo "took $1"; }

(cd "$work/bin" && exec ./harvelo) &
pids+=($!)
main=$(wait_window 'Harvelo')
sleep 3
shot main-window.png

# 导入 the keyword file.
button 0
answer "$(wait_window '导入关键字列表文件')" "$work/keywords.txt"
wait_gone '导入关键字列表文件'
sleep 1
shot imported.png

# 搜索 from the first keyword.
button 1
prompt=$(wait_window '搜索参数设置')
sleep 1
shot start-position.png
answer "$prompt"
# The second keyword's first page: requests 4 (keyword 1 has three pages).
wait_requests 4
sleep 2
shot searching.png
# The check page, at the sixth request.
wait_requests 6
sleep 4
shot check-page.png
# Passed by the person's own click: 重新打开搜索页, at the row's right end.
read -r x y w h < <(client "$main")
click_at "$((x + w - 40))" "$((y + h - 9))"
wait_requests 9
sleep 2
# 终止 after a few keywords; the run's sum and the province summary.
button 2
chart=$(wait_window '号码归属地统计')
sleep 2
shot province-chart.png
answer "$chart"  # Enter: 关闭, its default button
wait_gone '号码归属地统计' || xdotool windowclose "$chart" || true
sleep 1
shot finished.png
# The list sorted by 归属地: its header's second section, below the command
# bar (30) and the settings row (28).
read -r x y < <(origin)
click_at "$(python3 -c "print(int($x + 175 * $scale))")" "$(python3 -c "print(int($y + 67 * $scale))")"
sleep 1
shot home-column.png

# 创建: the keyword list builder.
button 5
builder=$(wait_window '创建关键词列表文件')
sleep 1
shot builder.png
xdotool windowfocus --sync "$builder" key Escape || true
wait_gone '创建关键词列表文件' || xdotool windowclose "$builder" || true

# 合并 two number files.
printf '13900000001\r\n15800000002\r\n' >"$work/a.txt"
printf '15800000002\r\n18600000003\r\n' >"$work/b.txt"
button 6
sources=$(wait_window '选择待合并的数据文件')
xdotool windowfocus --sync "$sources"
xdotool type --delay 10 "\"$work/a.txt\" \"$work/b.txt\""
sleep 1
shot merge.png
xdotool key Return
answer "$(wait_window '合并后的数据文件保存为')" "$work/merged.txt"
for _ in $(seq 50); do [ -s "$work/merged.txt" ] && break; sleep 0.2; done
sleep 1
shot merged.png
