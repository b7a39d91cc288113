#!/bin/sh
# run-x11-test.sh <test program> [arguments]: runs a test program on an X
# server of its own (Xvfb, any free display) with the openbox window manager,
# for the tests that only a window manager can show. Listing the tests needs
# no display. Exits 77 (skipped) when a tool is missing.
if [ "$1" = "--inside" ]; then
    shift
    # The manager tells when it has started; windows shown before that
    # would be taken over without Qt hearing of their frames.
    ready=$(mktemp -u "${TMPDIR:-/tmp}/openbox-ready.XXXXXX")
    openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 &
    wm=$!
    tries=0
    while [ ! -e "$ready" ] && kill -0 "$wm" 2>/dev/null && [ $tries -lt 600 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
    rm -f "$ready"
    # The server's lock file and the process it names: the caller waits
    # until the server has removed it.
    display=${DISPLAY#:}
    lock=/tmp/.X${display%%.*}-lock
    { echo "$lock"; cat "$lock"; } >"$QUILLO_XVFB_LOCK" 2>/dev/null
    LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan-x11.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
        QT_QPA_PLATFORM=xcb "$@"
    rc=$?
    kill "$wm" 2>/dev/null
    wait "$wm" 2>/dev/null
    exit $rc
fi
for arg in "$@"; do
    [ "$arg" = "--gtest_list_tests" ] && exec env QT_QPA_PLATFORM=offscreen "$@"
done
for tool in xvfb-run xauth Xvfb openbox xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (./quillo test installs it)"
        exit 77
    fi
done
server=$(mktemp "${TMPDIR:-/tmp}/xvfb-lock.XXXXXX") || exit 1
trap 'rm -f "$server"' EXIT
QUILLO_XVFB_LOCK=$server xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" --inside "$@"
rc=$?
# xvfb-run ends without waiting for the server it stopped, whose lock in /tmp
# goes only as it exits; the next test or the temporary folder's check would
# find it. (The process itself may linger unreaped: the lock tells.)
{ read -r lock; read -r pid; } <"$server"
tries=0
while [ -n "${lock:-}" ] && [ "$(tr -d ' \n' <"$lock" 2>/dev/null)" = "${pid:-}" ] && [ $tries -lt 600 ]; do
    sleep 0.05
    tries=$((tries + 1))
done
exit $rc
