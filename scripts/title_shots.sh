#!/usr/bin/env bash
# Developer aid: the title screen and the new-character screens in the real window under Xvfb, one
# screenshot each into OUT_DIR, then on into the game. Prints when the first title frame was drawn.
#   scripts/title_shots.sh OUT_DIR WIDTH HEIGHT
# Needs what scripts/xshot.sh needs.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$1"; w="$2"; h="$3"
mkdir -p "$out"
export DISPLAY="${XSHOT_DISPLAY:-:94}"
started_x=""
if ! xdpyinfo >/dev/null 2>&1; then
  Xvfb "$DISPLAY" -screen 0 2560x1440x24 >/dev/null 2>&1 &
  started_x=$!
  sleep 1
  (openbox >/dev/null 2>&1 &)
  sleep 1
fi
./build/tarnwick >/tmp/title_shots_game.log 2>&1 &
pid=$!
for _ in $(seq 1 50); do
  win=$(xdotool search --name '^Tarnwick' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -z "${win:-}" ] && { echo "no window"; kill $pid; exit 1; }
sleep 1.5
xdotool windowsize "$win" "$w" "$h"; sleep 1
size() { xwininfo -id "$win" | awk -v k="$1" '$0 ~ k {print $NF}'; }
shot() {
  local X Y WIDTH HEIGHT
  X=$(size 'Absolute upper-left X'); Y=$(size 'Absolute upper-left Y'); WIDTH=$(size 'Width:'); HEIGHT=$(size 'Height:')
  xwd -root -silent | xwdtopnm 2>/dev/null | pamcut -left "$X" -top "$Y" -width "$WIDTH" -height "$HEIGHT" | pnmtopng > "$out/$1.png"
  echo "saved $out/$1.png (${WIDTH}x${HEIGHT})"
}
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep 0.6; }
W=$(size 'Width:'); H=$(size 'Height:')
shot title
CX=$(( W / 2 - 260 < 380 ? (364 + W) / 2 : W / 2 ))
click $CX $((H / 2 + 22))      # New Game
shot newgame
click $(((W - 2 * 340 - 48) / 2 + 340 + 48 + 170)) $((H / 2))  # Skip to Level 3
shot chargen
xdotool type --window "$win" "Wren"; sleep 0.4
click 197 $((80 + 2 * 26 + 10))       # the third class
shot chargen_typed
xdotool mousemove --window "$win" 300 $((H - 150)); sleep 0.6   # over the skill list: its card
shot chargen_hover
xdotool key --window "$win" Return; sleep 1.5
shot game
grep "First title frame" /tmp/title_shots_game.log || true
wmctrl -c Tarnwick || true
wait $pid || true
[ -n "$started_x" ] && kill "$started_x" 2>/dev/null || true
