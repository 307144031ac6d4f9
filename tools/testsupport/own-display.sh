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
stop() {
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
"$@"
