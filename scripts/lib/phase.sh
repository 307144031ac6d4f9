# phase NAME COMMAND...: runs COMMAND and, when MRTH_PHASE_LOG names a file,
# appends "NAME<TAB>seconds" to it (scripts/ci-budget reads it).
phase() {
    local name=$1 start status=0
    shift
    start=$(date +%s)
    "$@" || status=$?
    if [[ -n "${MRTH_PHASE_LOG:-}" ]]; then
        printf '%s\t%d\n' "$name" $(( $(date +%s) - start )) >>"$MRTH_PHASE_LOG"
    fi
    return "$status"
}
