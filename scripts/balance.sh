#!/bin/sh
# Regenerates docs/balance.md, docs/balance-world.md and docs/balance-start.md from the balance simulator (build it first: cmake --build build --target balance).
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
# A fresh graduate (level 3, the starting kit alone) against every kind of creature placed in the hub
# and the areas around it, kind by kind, on two seeds at once.
for seed in 1 100001; do
  build/balance --foe world --near-hub --per-kind --gear off --levels 3 --gaps -2:2 --fights 300 --seed "$seed" "$@" \
    --cells-out "$cells/start-$seed.kinds" > /dev/null 2> "$cells/start-$seed.log" &
done
wait
{
  printf '# Balance: the first fights\n\n'
  printf 'Regenerate with `scripts/balance.sh`. A level-3 graduate of every class, race Human (000), in its starting\n'
  printf 'kit only (no bought or looted gear; skills as a new character has them), against each kind of creature\n'
  printf 'placed in the hub and the eight areas around it (champions, elites, service characters, townsfolk and\n'
  printf 'companions left out), spawned as the world spawns them; rounds capped at 60 (a capped fight counts as\n'
  printf 'lost).\n\n'
  build/balance --merge "$(ls "$cells"/start-*.kinds | paste -sd, -)" --markdown
} > docs/balance-start.md.new
mv docs/balance-start.md.new docs/balance-start.md
