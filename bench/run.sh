#!/usr/bin/env bash
# Runs the whole benchmark: installs the peers when missing, builds Orvo in Release,
# makes the test files and prints the table. Extra arguments go to bench/run.py
# (for example --runs 9, --no-big, --programs orvo,less).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${ORVO_BENCH_BUILD:-$root/build-bench}"

bash "$root/scripts/install-deps.sh" less most cmake ninja-build g++ python3

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVO_TESTS=OFF >/dev/null
cmake --build "$build" --target orvo

# The program runs as a copy, as an installed one would: the resident size of its text
# depends on how the kernel holds the file's pages, and a file the linker has just written
# is held in other pieces than a copied one (here 1.3 MiB of text resident against 1.0).
rm -f "$build/orvo-bench"
cp "$build/orvo" "$build/orvo-bench"

python3 "$here/make_files.py"
exec python3 "$here/run.py" --orvo "$build/orvo-bench" "$@"
