#!/usr/bin/env bash
# Makes doc/screenshot.png: Orvo is built and run on README.md (or the file given) in a
# real xterm on a virtual X display, and the xterm window is captured once the first page
# is on it. Installs what it needs with apt-get when it is missing. Not part of the tests.
#
#     bash doc/make_screenshot.sh [FILE]        BUILD_DIR=... picks the build directory
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
file=${1:-README.md}
out=doc/screenshot.png

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xterm >/dev/null || need+=(xterm)
command -v xwd >/dev/null || need+=(x11-apps)
command -v convert >/dev/null || need+=(imagemagick)
{ command -v fc-list >/dev/null && fc-list | grep -q 'DejaVu Sans Mono'; } ||
    need+=(fontconfig fonts-dejavu-core)
if ((${#need[@]})); then
    sudo=$([ "$(id -u)" -eq 0 ] || echo sudo)
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

cmake -S . -B "$build" -G Ninja >/dev/null # as the README and scripts/test.sh configure build/
cmake --build "$build" --target orvo >/dev/null

tmp=$(mktemp -d)
pids=()
cleanup() {
    # The xterm before its display.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT

# Waits up to five seconds for a file to be written.
wait_for_file() {
    for _ in $(seq 50); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    echo "make_screenshot: $2 did not start" >&2
    exit 1
}

# A private display, numbered by the server itself so that it cannot clash with another.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
pids+=($!)
wait_for_file "$tmp/display" Xvfb
DISPLAY=":$(cat "$tmp/display")"
export DISPLAY

# The xterm's shell writes the window's id, then becomes the viewer.
# shellcheck disable=SC2016 # expanded by that shell, not this one
LC_ALL=C.UTF-8 xterm -geometry 80x25+0+0 -b 2 -bw 0 -fa 'DejaVu Sans Mono' -fs 12 \
    -bg black -fg gray -xrm 'XTerm*cursorBlink: false' \
    -e sh -c 'echo "$WINDOWID" >"$1"; exec "$2" "$3"' sh "$tmp/window" "$PWD/$build/orvo" "$file" 2>/dev/null &
pids+=($!)
wait_for_file "$tmp/window" xterm
sleep 2 # the first page drawn and flushed

xwd -silent -id "$(cat "$tmp/window")" -out "$tmp/shot.xwd"
convert "$tmp/shot.xwd" -strip -define png:compression-level=9 "$out"
echo "wrote $out ($(stat -c %s "$out") bytes)"
