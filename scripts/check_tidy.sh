#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the program's sources, using the
# compile commands of a build directory (default build/) and as many jobs as the machine
# has cores (or the second argument). Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${2:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
out=$(run-clang-tidy -quiet -j "$jobs" -p "$build" "$(pwd)/src/" 2>&1) || {
    echo "$out" | grep -E "warning:|error:" -A3 >&2 || echo "$out" >&2
    exit 1
}
echo "check_tidy: src/ passes the checks of .clang-tidy"
