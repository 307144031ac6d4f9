# phase NAME COMMAND...: runs COMMAND and, when MRTH_PHASE_LOG names a file,
# appends "NAME<TAB>wall seconds<TAB>CPU seconds" to it (scripts/ci-budget
# reads it). CPU time is what the phase's processes used, which a busy
# machine inflates far less than wall time.
_phase_cpu() {
    # Sets _phase_cpu_seconds to the children's user + system time of this
    # shell. `times` must run in this shell, not in a subshell.
    local children
    children=$(mktemp)
    times >"$children"
    _phase_cpu_seconds=$(awk 'NR == 2 {
        total = 0
        for (i = 1; i <= 2; ++i) { split($i, t, /[ms]/); total += t[1] * 60 + t[2] }
        printf "%.0f", total }' "$children")
    rm -f "$children"
}
phase() {
    local name=$1 start cpu status=0
    shift
    start=$(date +%s)
    _phase_cpu
    cpu=$_phase_cpu_seconds
    "$@" || status=$?
    if [[ -n "${MRTH_PHASE_LOG:-}" ]]; then
        _phase_cpu
        printf '%s\t%d\t%d\n' "$name" $(( $(date +%s) - start )) $(( _phase_cpu_seconds - cpu )) >>"$MRTH_PHASE_LOG"
    fi
    return "$status"
}
