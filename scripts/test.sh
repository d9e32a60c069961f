#!/usr/bin/env bash
# Builds Orvo and runs every test: once in the normal build (build/), once under
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), then a short run of each
# fuzzer (build-fuzz/, see fuzz/README.md). Before them it checks the layers, the layout
# (clang-format) and, after the first build, clang-tidy. Any failure fails the script.
# With --build-only it installs what is missing and makes the normal build, nothing more.
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=false
[ "${1:-}" = --build-only ] && build_only=true
bash scripts/install-deps.sh
jobs=$(nproc)
fuzz_seconds=${ORVO_FUZZ_SECONDS:-30}

if ! $build_only; then
    echo "== layers and style"
    bash scripts/check_layers.sh
    bash scripts/check_style.sh
fi

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
$build_only && exit 0
bash scripts/check_tidy.sh build "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_SANITIZE=ON \
    -DORVO_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
# The sanitizers write their reports to files, not to the terminal the end-to-end tests
# read; a report stops the program with a failing status. Options already in the
# environment come last and so win.
reports=$(pwd)/build-asan/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
status=0
ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=$?
if [ -n "$(ls -A "$reports")" ]; then
    echo "!! sanitizer reports:"
    for f in "$reports"/*; do
        echo "--- $f"
        head -n 80 "$f"
    done
    status=1
fi
unset ASAN_OPTIONS UBSAN_OPTIONS
[ "$status" -eq 0 ] || exit "$status"

echo "== fuzzing, ${fuzz_seconds}s per target"
bash scripts/fuzz.sh all "$fuzz_seconds" -seed=1
