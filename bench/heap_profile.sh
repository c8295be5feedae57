#!/usr/bin/env bash
# The heap of a run, page by page: starts the program (or the bare pager)
# under heaptrack against long_run_service's fake service on 127.0.0.1,
# drives it through the X server as a person would (导入, 搜索), and kills it
# once PAGES pages have been served, so that what heaptrack calls leaked is
# what the process held at that page.
#
#   cmake --build build --target harvelo page_pager long_run_service
#   scripts/with-display.sh -s "-screen 0 1280x1024x24" bench/heap_profile.sh harvelo 350 /tmp/h350
#   scripts/with-display.sh -s "-screen 0 1280x1024x24" bench/heap_profile.sh pager 350 /tmp/p350
#   heaptrack_print -f /tmp/h350.zst -M /tmp/h350.massif   # mem_heap_B over time
#
# Needs heaptrack and xdotool (scripts/setup.sh installs neither: they are
# only for this).
set -euo pipefail
if [ $# -ne 3 ] || { [ "$1" != harvelo ] && [ "$1" != pager ]; }; then
    echo "usage: $0 harvelo|pager PAGES OUTPUT" >&2
    exit 2
fi
who=$1 pages=$2 out=$3
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${HARVELO_BUILD_DIR:-$root/build}/bin
export QTWEBENGINE_DISABLE_SANDBOX=1 QT_QPA_PLATFORM=xcb

dir=$(mktemp -d -t harvelo-heap.XXXXXX)
"$bin/long_run_service" "$dir" 20 >"$dir/service.log" &
service=$!
trap 'kill $service 2>/dev/null || true' EXIT
until grep -q serving "$dir/service.log"; do sleep 0.2; done
host=$(sed -n 's/^serving on \([^;]*\);.*/\1/p' "$dir/service.log")

cd "$dir"
if [ "$who" = pager ]; then
    heaptrack -o "$out" "$bin/page_pager" "$host" 20 76 1 >"$dir/program.log" 2>&1 &
    tracked=$!
else
    heaptrack -o "$out" ./harvelo >"$dir/program.log" 2>&1 &
    tracked=$!
    window=
    for _ in $(seq 300); do
        for id in $(xdotool search --onlyvisible --name Harvelo 2>/dev/null || true); do
            eval "$(xdotool getwindowgeometry --shell "$id")"
            if [ "$WIDTH" -ge 100 ]; then window=$id; break; fi
        done
        [ -n "$window" ] && break
        sleep 1
    done
    [ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # Clicks a command-bar button until the window it opens shows up.
    open() {
        for _ in $(seq 10); do
            xdotool mousemove $((X + 56 * $1 + 27)) $((Y + 12)) click 1
            sleep 3
            local found
            found=$(xdotool search --onlyvisible --name "$2" 2>/dev/null | tail -1 || true)
            if [ -n "$found" ]; then echo "$found"; return; fi
        done
        echo "$2 did not open" >&2
        exit 1
    }
    dialog=$(open 0 导入关键字列表文件)
    xdotool windowfocus --sync "$dialog" type --delay 10 "$dir/keywords.txt"
    xdotool key Return
    sleep 3
    dialog=$(open 1 搜索参数设置)
    xdotool windowfocus --sync "$dialog" key Return
fi

# The service says so every 50 pages.
until [ $(( $(grep -c "pages served" "$dir/service.log" || true) * 50 )) -ge "$pages" ]; do sleep 1; done
if [ "$who" = pager ]; then pid=$(pgrep -f "page_pager $host" | tail -1); else pid=$(pgrep -f '^\./harvelo$' | tail -1); fi
grep -E '^Private' "/proc/$pid/smaps_rollup"
kill -KILL "$pid"
wait "$tracked" || true
echo "heaptrack data: $(ls "$out".*)"
