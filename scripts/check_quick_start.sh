#!/usr/bin/env bash
# Runs the README's two commands one after the other in a fresh clone of this checkout,
# as a new user does: the quick start, then the test script's build (scripts/test.sh
# --build-only, not its whole suite), then the quick start again, all in the clone's one
# build/. The quick start is the README's own line; its last step, the viewer, has no
# terminal here and so copies README.md to standard output, after what CMake wrote.
# The clone (of the last commit) is made in a temporary directory and removed after.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh git
work=$(mktemp -d "${TMPDIR:-/tmp}/orvo-quick-start-XXXXXX")
trap 'rm -rf "$work"' EXIT
git -c advice.detachedHead=false clone --quiet . "$work/orvo"
cd "$work/orvo"
line=$(sed -n 's/^    \(bash scripts\/install-deps\.sh build && .*\)$/\1/p' README.md | head -n 1)
if [ -z "$line" ]; then
    echo "check_quick_start: README.md has no quick start line" >&2
    exit 1
fi

# Runs the quick start and checks that the viewer copied the README.
quick_start() {
    echo "== quick start: $line"
    bash -c "$line" >"$work/shown" </dev/null
    if ! tail -c "$(wc -c <README.md)" "$work/shown" | cmp -s - README.md; then
        tail -n 20 "$work/shown"
        echo "check_quick_start: the quick start did not show README.md" >&2
        exit 1
    fi
}

quick_start
echo "== the test script's build"
bash scripts/test.sh --build-only </dev/null
quick_start
echo "check_quick_start: the quick start and the test script's build work one after the other"
