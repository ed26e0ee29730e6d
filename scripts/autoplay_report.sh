#!/usr/bin/env bash
# Regenerates docs/autoplay.md: the automated player of watch mode, headless, for every playable class
# and three seeds, three game hours each, with watch mode's refills and without them (--honest). At most
# three runs at a time (the machine is shared). Usage: scripts/autoplay_report.sh [hours] (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
hours="${1:-3}"
# AUTOPLAY=path runs another build of the tool (a copy, so rebuilding meanwhile does not change the runs).
export AUTOPLAY="${AUTOPLAY:-build/autoplay}"
seeds=(1 2 3)
classes=(000 001 002 003 004 005 006 007)
out=docs/autoplay.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# HONEST_SEEDS="1" measures the honest table on fewer seeds when time is short (the page says which).
read -r -a honest_seeds <<< "${HONEST_SEEDS:-${seeds[*]}}"
jobs_list=()
for c in "${classes[@]}"; do
  for s in "${seeds[@]}"; do jobs_list+=("refills $c $s"); done
done
for c in "${classes[@]}"; do
  for s in "${honest_seeds[@]}"; do jobs_list+=("honest $c $s"); done
done
start=$(date +%s)
printf '%s\n' "${jobs_list[@]}" | xargs -P 3 -L 1 sh -c '
  mode=$0; c=$1; s=$2
  flag=""; [ "$mode" = honest ] && flag=--honest
  "$AUTOPLAY" --seed "$s" --class "$c" --hours '"$hours"' --check $flag --row > "'"$work"'/$mode-$c-$s.row" 2>/dev/null || true
'
took=$(( $(date +%s) - start ))
header="| Class | Seed | Level | Kills | Deaths | Contracts | Areas | Dungeons | Skills used | Stuck (longest) | Services | Breaks |
|---|---|---|---|---|---|---|---|---|---|---|---|
"
{
  echo "# The automated player: what it reaches"
  echo
  echo "Regenerate with \`scripts/autoplay_report.sh\` (about $(( (took + 59) / 60 )) minutes with three runs at a time on this"
  echo "machine). Each row is one headless run of \`build/autoplay --seed S --class C --hours $hours --check\`: a"
  echo "\"WatchBot\" of race 000 and the class, made by character creation at level 3 in the hub, played by the automated"
  echo "player of watch mode for $hours hours of game time (a decision every 300 ms), the world's invariants checked after"
  echo "every decision. Kills are counted by the consider band the player read before the fight (\"unjudged\": a creature"
  echo "that fell before it was weighed). Skills used counts the class's active skills the character knows at the end that"
  echo "it used at least once. Stuck counts the times it stood still, or went back and forth over a seam, long enough"
  echo "to give up its plan (45 s, or eight crossings in a minute), with the longest stand-still. Services counts the"
  echo "worn pieces it bought at the smiths (chosen by the item comparison), the healer's blessings, the chests it opened,"
  echo "the skills a trainer taught it and its rests at a shrine (honest runs only)."
  echo
  echo "## With watch mode's refills (hit points and mana refilled out of a fight)"
  echo
  printf '%s' "$header"
  for c in "${classes[@]}"; do for s in "${seeds[@]}"; do grep '^| ' "$work/refills-$c-$s.row" || true; done; done
  echo
  echo "## Honest (--honest: no refills; it rests, heals and drinks as a player would; seeds ${honest_seeds[*]})"
  echo
  printf '%s' "$header"
  for c in "${classes[@]}"; do for s in "${honest_seeds[@]}"; do grep '^| ' "$work/honest-$c-$s.row" || true; done; done
} > "$out"
echo "wrote $out in ${took} s"
