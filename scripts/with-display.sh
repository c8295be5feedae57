#!/usr/bin/env bash
# Runs a command on a virtual X display of its own:
#   scripts/with-display.sh [-s "Xvfb options"] COMMAND [ARGS...]
#
# Made to be run many times at once on one machine, next to X servers that
# others started on numbers of their choosing:
# - the server picks a free display number itself (-displayfd) and reports
#   it only once it accepts connections, so there is no guessed number that
#   another server can take in between, and no client that connects before
#   the server listens (xvfb-run -a chooses by looking for lock files first,
#   and a display number typed by hand collides with whoever had it first);
# - it never resets (-noreset): by default an X server resets when its last
#   client leaves and drops a client whose connection arrives in that
#   moment, which refused the program started by a test while short-lived
#   clients (xdotool) came and went;
# - its cookie lives in a file of its own, written before the server
#   starts, so no client ever connects without it.
set -euo pipefail

server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ]; then
    server_args=$2
    shift 2
fi
if [ $# -eq 0 ]; then
    echo "usage: $0 [-s \"Xvfb options\"] COMMAND [ARGS...]" >&2
    exit 2
fi

dir=$(mktemp -d -t harvelo-display.XXXXXX)
server=
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export XAUTHORITY=$dir/Xauthority
touch "$XAUTHORITY"
cookie=$(mcookie)
# The server takes any cookie in its file, whatever display it names.
xauth -q -f "$XAUTHORITY" add :0 . "$cookie"

mkfifo "$dir/number"
# shellcheck disable=SC2086
Xvfb -displayfd 3 -noreset -nolisten tcp -auth "$XAUTHORITY" $server_args \
    3>"$dir/number" >"$dir/server.log" 2>&1 &
server=$!
number=
read -r number <"$dir/number" || true
if [ -z "$number" ]; then
    echo "$0: the virtual display did not start:" >&2
    cat "$dir/server.log" >&2
    exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$number" . "$cookie"
export DISPLAY=:$number

status=0
"$@" || status=$?
exit $status
