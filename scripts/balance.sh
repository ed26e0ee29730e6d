#!/bin/sh
# Regenerates docs/balance.md and docs/balance-world.md from the balance simulator (build it first: cmake --build build --target balance).
# Extra arguments go to the simulator (for example --fights 200).
set -e
cd "$(dirname "$0")/.."
build/balance --markdown --fights 300 "$@" > docs/balance.md.new
mv docs/balance.md.new docs/balance.md
# The same player against the shipped world's own creatures, equal level only: how far the world strays
# from the typical creature, band by band.
build/balance --markdown --fights 300 --foe world --gaps 0:0 "$@" > docs/balance-world.md.new
mv docs/balance-world.md.new docs/balance-world.md
