#!/bin/sh
# The base-letter table in src/console must be what scripts/make_base_letters.py writes;
# skipped (77) where there is no python3 to run the script.
command -v python3 >/dev/null 2>&1 || exit 77
exec python3 "$1/scripts/make_base_letters.py" --check
