#!/usr/bin/env bash
# Fails when a source file includes a header from a layer above its own, or when a file
# other than console/signals.cpp changes how a signal is handled. The layers, from the
# bottom: console; frame; display; commands, search, output and external (one level,
# which may use each other); program, the top, with main.cpp beside it.
set -euo pipefail
cd "$(dirname "$0")/../src"

level() {
    case $1 in
        console) echo 1 ;;
        frame) echo 2 ;;
        display) echo 3 ;;
        commands | search | output | external) echo 4 ;;
        program | main.cpp) echo 5 ;;
        *) echo 0 ;;
    esac
}

status=0
while IFS= read -r file; do
    folder=${file%%/*}
    own=$(level "$folder")
    if [ "$own" -eq 0 ]; then
        echo "check_layers: $file is in no known layer" >&2
        status=1
        continue
    fi
    while IFS= read -r header; do
        used=$(level "${header%%/*}")
        if [ "$used" -eq 0 ] || [ "$used" -gt "$own" ]; then
            echo "check_layers: $file includes $header, from a layer above its own" >&2
            status=1
        fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort)

# Fails, too, when a file other than console/signals.cpp changes how a signal is handled: a
# signal's action, the signal mask (ppoll and pselect set one for their wait), the stack the
# handlers run on, or the signals a child program starts with. Comments are not looked at.
# Only the program's sources are: the tests set signals up for the processes they start.
signal_calls='\b(sigaction|signal|bsd_signal|sysv_signal|sigset|sigignore|sighold|sigrelse'
signal_calls+='|sigprocmask|pthread_sigmask|sigsuspend|ppoll|pselect|sigaltstack|signalfd'
signal_calls+='|posix_spawnattr_setsig(default|mask))[[:space:]]*\('
while IFS= read -r file; do
    [ "$file" = console/signals.cpp ] && continue
    while IFS= read -r hit; do
        echo "check_layers: $file:${hit%%:*} changes how a signal is handled, which only" \
            "console/signals.cpp does: ${hit#*:}" >&2
        status=1
    done < <(sed 's|//.*||' "$file" | grep -nE "$signal_calls" || true)
done < <(find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort)
[ "$status" -eq 0 ] &&
    echo "check_layers: every include is from the file's own layer or below, and only" \
        "console/signals.cpp changes how a signal is handled"
exit "$status"
