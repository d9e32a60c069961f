#!/usr/bin/env bash
# Runs the whole benchmark: installs the peers when missing, builds Orvo in Release and the
# floor programs, makes the test files and prints the table, then the table of piped and
# compressed input (bench/pipes.py) and that of a followed file (bench/follow.py). Extra
# arguments go to each (for example --runs 9, --programs orvo,less; --no-big and the others
# that only bench/run.py knows are passed over by pipes.py and follow.py).
#
# With --huge (first), it runs instead the benchmark of files of 10 MB to 4 GB
# (bench/huge.py, its tables in bench/out/huge.md and growth.md), the arguments after
# --huge going to huge.py: bash bench/run.sh --huge --runs 3
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${ORVO_BENCH_BUILD:-$root/build-bench}"
huge=0
if [ "${1:-}" = --huge ]; then
    huge=1
    shift
fi

bash "$root/scripts/install-deps.sh" build
bash "$root/scripts/install-deps.sh" less most cmake ninja-build g++ python3 gzip
[ $huge -eq 0 ] || bash "$root/scripts/install-deps.sh" lnav

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVO_TESTS=OFF >/dev/null
cmake --build "$build" --target orvo

# The program runs as a copy, as an installed one would: the resident size of its text
# depends on how the kernel holds the file's pages, and a file the linker has just written
# is held in other pieces than a copied one (here 1.3 MiB of text resident against 1.0).
rm -f "$build/orvo-bench"
cp "$build/orvo" "$build/orvo-bench"

# The floor programs: the least work of each figure, run beside Orvo (bench/floors.py).
# Linked statically as Orvo is, or else as the system links by default; run as copies, as
# Orvo is, for the same reason.
mkdir -p "$build/floors"
for floor in first_page key_answer search count; do
    out="$build/floors/$floor"
    gcc -O2 -static -Wall -o "$out.linked" "$here/floors/$floor.c" 2>/dev/null ||
        gcc -O2 -Wall -o "$out.linked" "$here/floors/$floor.c"
    rm -f "$out"
    cp "$out.linked" "$out"
    rm -f "$out.linked"
done

if [ $huge -eq 1 ]; then
    python3 "$here/make_files.py" --no-big --huge
    exec python3 "$here/huge.py" --orvo "$build/orvo-bench" --floors "$build/floors" "$@"
fi

python3 "$here/make_files.py"
python3 "$here/run.py" --orvo "$build/orvo-bench" --floors "$build/floors" "$@"
# Piped and compressed input, its own table (bench/out/pipes.md).
python3 "$here/pipes.py" --orvo "$build/orvo-bench" "$@"
# A line appended to a followed file, against less +F and tail -f (bench/out/follow.md).
exec python3 "$here/follow.py" --orvo "$build/orvo-bench" "$@"
