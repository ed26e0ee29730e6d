#!/usr/bin/env bash
# Developer aid: the overlays in the real game window under Xvfb. Starts the game at a size, then
# opens each overlay with its key (help, settings via the game menu, the menu, the map, the journal's
# three pages) and saves a screenshot of each into OUT_DIR.
#   scripts/overlay_shots.sh OUT_DIR WIDTH HEIGHT
# Needs what scripts/xshot.sh needs.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$1"; w="$2"; h="$3"
mkdir -p "$out"
export DISPLAY="${XSHOT_DISPLAY:-:93}"
started_x=""
if ! xdpyinfo >/dev/null 2>&1; then
  Xvfb "$DISPLAY" -screen 0 2560x1440x24 >/dev/null 2>&1 &
  started_x=$!
  sleep 1
  (openbox >/dev/null 2>&1 &)
  sleep 1
fi
./build/tarnwick --character=Wren,000,000 >/tmp/overlay_shots_game.log 2>&1 &
pid=$!
for _ in $(seq 1 50); do
  win=$(xdotool search --name '^Tarnwick' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -z "${win:-}" ] && { echo "no window"; kill $pid; exit 1; }
sleep 2
xdotool windowsize "$win" "$w" "$h"; sleep 1
shot() {
  local X Y WIDTH HEIGHT
  X=$(xwininfo -id "$win" | awk '/Absolute upper-left X/ {print $4}')
  Y=$(xwininfo -id "$win" | awk '/Absolute upper-left Y/ {print $4}')
  WIDTH=$(xwininfo -id "$win" | awk '/Width:/ {print $2}')
  HEIGHT=$(xwininfo -id "$win" | awk '/Height:/ {print $2}')
  xwd -root -silent | xwdtopnm 2>/dev/null | pamcut -left "$X" -top "$Y" -width "$WIDTH" -height "$HEIGHT" | pnmtopng > "$out/$1.png"
  echo "saved $out/$1.png (${WIDTH}x${HEIGHT})"
}
key() { xdotool windowactivate --sync "$win" 2>/dev/null || true; xdotool key --window "$win" "$@"; sleep 0.6; }
# A new game opens the help by itself (unless turned off): close it first.
shot start
key Escape
key h; shot help; key h
key Escape; shot menu
# Settings from the menu: its third button.
WIDTH=$(xwininfo -id "$win" | awk '/Width:/ {print $2}')
HEIGHT=$(xwininfo -id "$win" | awk '/Height:/ {print $2}')
xdotool mousemove --window "$win" $((WIDTH / 2)) $(((HEIGHT - 430) / 2 + 60 + 2 * 50 + 20)) click 1; sleep 0.6
shot settings; key Escape
key m; shot map; key m
key j; shot journal_story; key Right; shot journal_creatures; key Right; shot journal_quests; key j
wmctrl -c Tarnwick || true
wait $pid || true
[ -n "$started_x" ] && kill "$started_x" 2>/dev/null || true
