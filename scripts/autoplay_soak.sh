#!/usr/bin/env bash
# A long unattended run of the automated player: three seeds, ten game hours each, the world's
# invariants checked after every decision, the resident memory printed every game hour. Reports go to
# build/soak/. Usage: scripts/autoplay_soak.sh [hours] (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
hours="${1:-10}"
mkdir -p build/soak
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
pids=()
for run in "1 000" "2 003" "3 006"; do
  set -- $run
  "${AUTOPLAY:-build/autoplay}" --seed "$1" --class "$2" --hours "$hours" --check \
    > "build/soak/seed$1-class$2.txt" 2> "build/soak/seed$1-class$2.err" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for f in build/soak/*.txt; do echo "== $f"; grep -E "^(level|kills|deaths|invariant|decisions|resident)" "$f"; done
exit $status
