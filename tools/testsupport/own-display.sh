#!/usr/bin/env bash
# own-display.sh COMMAND [ARGUMENT...]: runs COMMAND on a virtual X display of
# its own (a 24-bit screen, as the GL tests need) and ends the display after
# it; COMMAND's exit status. Test processes that share one display disturb
# each other: keyboard focus follows the display's pointer from window to
# window, a window over the pointer turns into a pointer move of another's,
# and the clipboard is one for all.
set -u
scratch=$(mktemp -d "${TMPDIR:-/tmp}/own-display.XXXXXX") || exit 1
# Xvfb picks a free display number and writes it once it takes connections;
# the read ends then, or at once when Xvfb ends without writing it.
mkfifo "$scratch/display" || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >"$scratch/log" 2>&1 &
server=$!
program=
watchdog=
stop() {
    [[ -n $watchdog ]] && kill "$watchdog" 2>/dev/null
    [[ -n $program ]] && kill -KILL "$program" 2>/dev/null
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -rf "$scratch"
}
trap stop EXIT
trap 'exit 143' TERM INT
number=
read -r -t 10 number <"$scratch/display"
if [[ -z $number ]]; then
    echo "own-display.sh: Xvfb did not start:" >&2
    cat "$scratch/log" >&2
    exit 1
fi
export DISPLAY=":$number"
unset XAUTHORITY
# Started in the background so that a watchdog can look at it, with the
# interrupt and quit signals a background job would ignore left as they are.
(
    trap - INT QUIT
    exec "$@"
) &
program=$!
# A command still running after MRTH_HANG_SECONDS (set under the test's own
# time limit) has its threads' stacks printed, then is aborted: a hang in CI
# can be read from the log instead of ending as a bare timeout.
if [[ -n ${MRTH_HANG_SECONDS:-} ]]; then
    (
        trap 'kill "$nap" 2>/dev/null; exit 0' TERM
        sleep "$MRTH_HANG_SECONDS" </dev/null >/dev/null 2>&1 &
        nap=$!
        wait "$nap"
        kill -0 "$program" 2>/dev/null || exit 0
        echo "own-display.sh: still running after $MRTH_HANG_SECONDS s; its threads:" >&2
        if command -v gdb >/dev/null; then
            gdb -p "$program" -batch -nx -ex "set pagination off" -ex "thread apply all bt" \
                </dev/null >&2 2>&1
        fi
        kill -ABRT "$program" 2>/dev/null
    ) &
    watchdog=$!
fi
wait "$program"
status=$?
program=
exit "$status"
