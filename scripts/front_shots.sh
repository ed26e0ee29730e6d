#!/usr/bin/env bash
# Developer aid: every front-end screen in the real window under an Xvfb of its own, one PNG each in
# OUT_DIR, grabbed from the X server as the window shows it: the title, the load screen with its
# cards, a hero's saves, the delete question, the Hall of Legends, the new-game choice and the creation
# screen (plain and with a stat's hover card). A first headless run makes the saves shown.
#   scripts/front_shots.sh OUT_DIR WIDTH HEIGHT
# Needs: xvfb x11-apps (xwd) x11-utils (xwininfo) xdotool netpbm.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$1"; w="$2"; h="$3"
mkdir -p "$out"
saves="$(mktemp -d /tmp/tw_front_shots.XXXXXX)"
xlog="$(mktemp /tmp/tw_front_shots_x.XXXXXX)"
Xvfb -displayfd 3 -screen 0 2000x1200x24 -nolisten tcp -noreset 3>"$xlog" >/tmp/front_shots_xvfb.log 2>&1 &
xpid=$!
cleanup() { kill "$xpid" 2>/dev/null || true; rm -rf "$saves" "$xlog"; }
trap cleanup EXIT
for _ in $(seq 1 50); do [ -s "$xlog" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$xlog")"

# The saves: a hero with several kinds of save, and a fallen hardcore hero in the Hall.
./build/twdrive --seed 5 --saves "$saves" >/dev/null 2>&1 <<'SCRIPT'
new_character Wren 001 002
key escape
hold right 800
save Before the crypt
quicksave
hold down 800
advance 2000
save
new_character Ash 000 000
hardcore on
save
die
resolve_death accept
new_character Tamsin 002 001
save
SCRIPT

coproc DRIVE { ./build/twdrive --window --seed 5 --saves "$saves" 2>/tmp/front_shots_game.log; }
# One command; its answer in ANSWER (the coprocess's pipes do not reach subshells, so no $(send)).
send() {
  echo "$1" >&"${DRIVE[1]}"
  IFS= read -r ANSWER <&"${DRIVE[0]}"
}
field() { python3 -c "import json,sys; a=json.loads(sys.argv[1]); print($1)" "$ANSWER"; }
grab() {
  sleep 0.3
  local win X Y W H
  win=$(xdotool search --name '^Tarnwick' 2>/dev/null | head -1 || true)
  [ -z "$win" ] && { echo "no window"; return; }
  X=$(xwininfo -id "$win" | awk '/Absolute upper-left X/ {print $4}')
  Y=$(xwininfo -id "$win" | awk '/Absolute upper-left Y/ {print $4}')
  W=$(xwininfo -id "$win" | awk '/Width:/ {print $2}')
  H=$(xwininfo -id "$win" | awk '/Height:/ {print $2}')
  xwd -root -silent | xwdtopnm 2>/dev/null | pamcut -left "$X" -top "$Y" -width "$W" -height "$H" | pnmtopng > "$out/$1.png"
  echo "saved $out/$1.png (${W}x${H})"
}
send "resize $w $h"
# Without a window manager the window keeps its first, centred spot, where a large one runs off the
# screen: move it to the corner before anything is drawn for a picture.
win=$(xdotool search --name '^Tarnwick' 2>/dev/null | head -1 || true)
[ -n "$win" ] && xdotool windowmove "$win" 0 0 2>/dev/null || true
sleep 0.3
send "title" >/dev/null; grab title
send "title_click Load Game"; grab load
slug=$(field 'next(c["slug"] for c in a["cards"] if c["name"]=="Wren")')
fallen=$(field 'next(c["slug"] for c in a["cards"] if c["fallen"])')
send "title_click open:$slug"; grab bucket
send "title_click back" >/dev/null
send "title_click delete:$fallen" >/dev/null; grab confirm
send "title_click cancel_delete" >/dev/null
send "title_click back" >/dev/null
send "title_click Hall of Legends" >/dev/null; grab hall
send "title_click back" >/dev/null
send "title_click New Game" >/dev/null
send "title_click school" >/dev/null; grab newgame
send "title_click skip" >/dev/null
send "title_click class:001" >/dev/null
send "title_type Wren" >/dev/null; grab chargen
send "title_hover 300 $((46 + 10 + 36 + 28 + 24 + 8))"; echo "hover card: $(field 'a.get("hover_card")')"; grab chargen_hover
send "quit" >/dev/null || true
wait "$DRIVE_PID" 2>/dev/null || true
