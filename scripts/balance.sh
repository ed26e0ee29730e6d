#!/bin/sh
# Regenerates docs/balance.md and docs/balance-world.md from the balance simulator (build it first: cmake --build build --target balance).
# Extra arguments go to the simulator (for example --fights 200).
set -e
cd "$(dirname "$0")/.."
build/balance --markdown --fights 300 "$@" > docs/balance.md.new
# Equal level on two seeds at 2,000 fights a cell, so the tuning does not hang on one seed: four
# processes at a time (two seeds, the classes in two halves), merged into one table.
cells="$(mktemp -d)"
trap 'rm -rf "$cells"' EXIT
for seed in 1 100001; do
  for half in a b; do
    if [ "$half" = a ]; then classes=000,001,002,003; else classes=004,005,006,007; fi
    build/balance --fights 2000 --gaps 0:0 --top 50 --seed "$seed" --classes "$classes" "$@" \
      --cells-out "$cells/$seed-$half.txt" > /dev/null 2> "$cells/$seed-$half.log" &
  done
done
wait
{
  printf '\n## Win rate at equal level on two seeds\n\n'
  build/balance --merge "$(ls "$cells"/*.txt | paste -sd, -)" --markdown
} >> docs/balance.md.new
mv docs/balance.md.new docs/balance.md
# The same player against the shipped world's own creatures, equal level only: how far the world strays
# from the typical creature, band by band.
build/balance --markdown --fights 300 --foe world --gaps 0:0 "$@" > docs/balance-world.md.new
mv docs/balance-world.md.new docs/balance-world.md
