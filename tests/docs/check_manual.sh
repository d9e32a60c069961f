#!/bin/sh
# Formats the manual page and fails on any warning. Exit 77 (skipped) when neither man
# nor groff is installed.
page=${1:?usage: check_manual.sh PAGE}
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
if command -v man >/dev/null 2>&1; then
    MANWIDTH=80 man --warnings -l "$page" 2>"$out" >/dev/null || { cat "$out"; exit 1; }
elif command -v groff >/dev/null 2>&1; then
    groff -man -ww -z "$page" 2>"$out" || { cat "$out"; exit 1; }
else
    echo "neither man nor groff is installed"
    exit 77
fi
if [ -s "$out" ]; then
    cat "$out"
    exit 1
fi
echo "$page formats without warnings"
