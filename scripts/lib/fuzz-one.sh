#!/usr/bin/env bash
# fuzz-one.sh FUZZER RUNS SECONDS [CORPUS]: one bounded libFuzzer run
# (MRTH_FUZZ_RUNS and MRTH_FUZZ_SECONDS override the bounds); prints its last
# lines in one piece, so runs in parallel do not interleave.
set -uo pipefail
fuzzer=$1 corpus=${4:-}
runs=${MRTH_FUZZ_RUNS:-$2}
seconds=${MRTH_FUZZ_SECONDS:-$3}
scratch=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$scratch" "$log"' EXIT
# Findings (crash, leak, timeout, slow and oom inputs) go beside the build,
# never into the working tree the script runs in.
findings="$(dirname "$fuzzer")/../findings"
mkdir -p "$findings"
seeds=()
[[ -n "$corpus" && -d "$corpus" ]] && seeds+=("$corpus")
# New inputs go to the scratch folder; the committed seeds stay as they are.
"$fuzzer" -runs="$runs" -seed=1 -max_total_time="$seconds" \
    -artifact_prefix="$findings/$(basename "$fuzzer")-" "$scratch" "${seeds[@]}" >"$log" 2>&1
status=$?
echo "fuzzing $(basename "$fuzzer") for $runs runs or $seconds s: status $status"
if [[ $status -eq 0 ]]; then
    tail -n 2 "$log"
else
    echo "fuzzer $fuzzer failed:"
    tail -n 60 "$log"
fi
# 255 makes xargs stop starting further targets.
exit $(( status == 0 ? 0 : 255 ))
