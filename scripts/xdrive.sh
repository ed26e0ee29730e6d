#!/usr/bin/env bash
# Developer aid: drives the game in a real window under Xvfb with a twdrive script, and saves what the
# X server shows at chosen points. A script line "!xshot OUT.png" draws the current frame and saves the
# window as it stands on the screen; every other line is a twdrive command (answers go to stdout).
#   scripts/xdrive.sh SCRIPT
# Needs: xvfb x11-utils xdotool netpbm openbox (apt-get install them once).
set -euo pipefail
cd "$(dirname "$0")/.."
script="$1"
export DISPLAY="${XDRIVE_DISPLAY:-:96}"
started_x=""
started_wm=""
if ! xdpyinfo >/dev/null 2>&1; then
  Xvfb "$DISPLAY" -screen 0 2560x1600x24 >/dev/null 2>&1 &
  started_x=$!
  sleep 1
  openbox >/dev/null 2>&1 &
  started_wm=$!
  sleep 1
fi
coproc DRIVE { ./build/twdrive --window 2>/tmp/xdrive_game.log; }
send() {
  echo "$1" >&"${DRIVE[1]}"
  local answer
  IFS= read -r answer <&"${DRIVE[0]}"
  echo "$answer" | cut -c1-300
}
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in
    ''|'#'*) continue ;;
    '!xshot '*)
      out="${line#!xshot }"
      send "frames 2 16" >/dev/null
      send "screenshot /tmp/xdrive_renderer.png" >/dev/null
      sleep 0.5
      win=$(xdotool search --name '^Tarnwick' 2>/dev/null | head -1 || true)
      [ -z "$win" ] && { echo "no window"; continue; }
      X=$(xwininfo -id "$win" | awk '/Absolute upper-left X/ {print $4}')
      Y=$(xwininfo -id "$win" | awk '/Absolute upper-left Y/ {print $4}')
      W=$(xwininfo -id "$win" | awk '/Width:/ {print $2}')
      H=$(xwininfo -id "$win" | awk '/Height:/ {print $2}')
      if xwd -root -silent | xwdtopnm 2>/dev/null | pamcut -left "$X" -top "$Y" -width "$W" -height "$H" | pnmtopng > "$out"; then
        echo "saved $out (${W}x${H})"
      else
        echo "could not save $out"
      fi
      ;;
    *) send "$line" ;;
  esac
done < "$script"
send "quit" >/dev/null || true
wait "$DRIVE_PID" 2>/dev/null || true
[ -n "$started_wm" ] && kill "$started_wm" 2>/dev/null || true
[ -n "$started_x" ] && kill "$started_x" 2>/dev/null || true
