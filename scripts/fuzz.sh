#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs them.
#
#   scripts/fuzz.sh key_storm 3600          one target for an hour
#   scripts/fuzz.sh all 30                  each target for 30 seconds, one after the other
#   scripts/fuzz.sh line_reader 600 -jobs=4 -workers=4
#                                           anything after the time goes to libFuzzer
#
# Targets: key_decode, line_reader, key_storm, text_filters (see fuzz/README.md). The seeds in
# fuzz/corpus/<target>/ are only read; the inputs a run adds go to build-fuzz/corpus/<target>/
# and are used again by the next run. A crash, a hang or a leak leaves its input in
# build-fuzz/crashes/ and makes the script fail. Each run's output is kept in
# build-fuzz/logs/<target>.log; its last lines and the figures are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

usage() {
    echo "usage: scripts/fuzz.sh key_decode|line_reader|key_storm|text_filters|all SECONDS [libFuzzer options]" >&2
    exit 2
}
[ $# -ge 2 ] || usage
target=$1
seconds=$2
shift 2
[[ $seconds =~ ^[0-9]+$ ]] || usage
case $target in
    all) targets=(key_decode line_reader key_storm text_filters) ;;
    key_decode | line_reader | key_storm | text_filters) targets=("$target") ;;
    *) usage ;;
esac

build=$root/build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DORVO_FUZZ=ON -DORVO_TESTS=OFF -DORVO_SANITIZE=OFF -DORVO_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

# Longest input per target: a few hundred keys, a file of a few kilobytes (a pipe's output
# of a few kilobytes: room for a hyperlink too long to be left out).
max_len() {
    case $1 in
        key_decode) echo 512 ;;
        line_reader) echo 8192 ;;
        key_storm) echo 4096 ;;
        text_filters) echo 8192 ;;
    esac
}

mkdir -p "$build/crashes" "$build/logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
for t in "${targets[@]}"; do
    corpus=$build/corpus/$t
    log=$build/logs/$t.log
    mkdir -p "$corpus"
    echo "== fuzzing $t for ${seconds}s"
    status=0
    "$build/fuzz/$t" "$corpus" "$root/fuzz/corpus/$t" -max_total_time="$seconds" \
        -max_len="$(max_len "$t")" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$t-" "$@" >"$log" 2>&1 || status=$?
    grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added|stat::average_exec_per_sec)|^(key_decode|line_reader|key_storm|text_filters): ' \
        "$log" || true
    if [ "$status" -ne 0 ]; then
        echo "!! $t failed (status $status); the end of $log:"
        tail -n 60 "$log"
        failed=1
    fi
done
exit "$failed"
