#!/bin/sh
# Regenerates docs/balance.md from the balance simulator (build it first: cmake --build build --target balance).
# Extra arguments go to the simulator (for example --fights 200).
set -e
cd "$(dirname "$0")/.."
build/balance --markdown --fights 300 "$@" > docs/balance.md.new
mv docs/balance.md.new docs/balance.md
