#!/usr/bin/env bash
# Installs Debian packages when they are missing: with no argument, those that building
# and testing Orvo need; with "build", only those that building the program needs;
# otherwise the packages named (bench/run.sh names its own).
set -euo pipefail

build=(cmake ninja-build g++ zlib1g-dev liblzma-dev libbz2-dev libzstd-dev libpcre2-dev)
if [ "${1:-}" = build ]; then
    packages=("${build[@]}")
elif [ $# -gt 0 ]; then
    packages=("$@")
else
    packages=("${build[@]}" libgtest-dev tmux clang libclang-rt-14-dev clang-format clang-tidy
              man-db groff-base git xvfb xterm xdotool xfonts-base)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" </dev/null
