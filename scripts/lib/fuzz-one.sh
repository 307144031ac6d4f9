#!/usr/bin/env bash
# fuzz-one.sh FUZZER RUNS [CORPUS]: one bounded libFuzzer run; prints its
# last lines in one piece, so parallel runs do not interleave.
set -uo pipefail
fuzzer=$1 runs=$2 corpus=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
seeds=()
[[ -n "$corpus" && -d "$corpus" ]] && seeds+=("$corpus")
# New inputs go to the scratch folder; the committed seeds stay as they are.
"$fuzzer" -runs="$runs" -seed=1 -max_total_time="${MRTH_FUZZ_SECONDS:-10}" \
    "$scratch" "${seeds[@]}" >"$scratch.log" 2>&1
status=$?
{ echo "fuzzing $(basename "$fuzzer") ($runs runs at most, status $status)"; tail -n 3 "$scratch.log"; } 
if [[ $status -ne 0 ]]; then
    echo "fuzzer $fuzzer failed:"
    tail -n 60 "$scratch.log"
fi
rm -f "$scratch.log"
exit $(( status == 0 ? 0 : 255 ))
