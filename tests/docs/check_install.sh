#!/bin/sh
# Installs the build into a fresh temporary prefix and checks what a user gets: the
# program in bin, stripped as the README's install command strips it, runnable from PATH,
# and the manual page in share/man/man1, the same
# as the one in the source tree. Installing only copies what the build made; it builds
# nothing, so it cannot race with other tests that run the built program.
build=${1:?usage: check_install.sh BUILD_DIR SOURCE_DIR}
source=${2:?usage: check_install.sh BUILD_DIR SOURCE_DIR}
fail() {
    echo "FAIL: $*"
    exit 1
}
[ -x "$build/orvo" ] || fail "$build/orvo has not been built"
prefix=$(mktemp -d) || exit 1
trap 'rm -rf "$prefix"' EXIT

log=$(cmake --install "$build" --strip --prefix "$prefix" 2>&1) || fail "cmake --install failed: $log"

[ -x "$prefix/bin/orvo" ] || fail "bin/orvo is not installed"
if command -v readelf >/dev/null 2>&1 && readelf -S "$prefix/bin/orvo" | grep -q debug_info; then
    fail "bin/orvo keeps its debug information"
fi
page=$(find "$prefix" -path '*/man1/orvo.1' | head -n 1)
[ -n "$page" ] || fail "man1/orvo.1 is not installed"
case $page in
"$prefix/share/man/man1/orvo.1") ;;
*) fail "the manual page went to $page, not share/man/man1" ;;
esac
cmp -s "$page" "$source/doc/orvo.1" || fail "the installed page differs from doc/orvo.1"

# Found on PATH and started with no argument, it prints its usage text.
mkdir "$prefix/empty"
usage=$(cd "$prefix/empty" && PATH="$prefix/bin:/usr/bin:/bin" orvo </dev/null) ||
    fail "orvo from PATH ended with status $?"
case $usage in
*" orvo FILE.EXT "*) ;;
*) fail "orvo from PATH printed no usage text: $usage" ;;
esac

if command -v man >/dev/null 2>&1; then
    text=$(MANWIDTH=80 man -l "$page" 2>&1) || fail "man -l on the installed page failed"
    case $text in
    *"orvo - full-screen text file viewer"*) ;;
    *) fail "man -l did not show the page: $text" ;;
    esac
fi
echo "installed $prefix/bin/orvo and $page"
