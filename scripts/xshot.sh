#!/usr/bin/env bash
# Developer aid: runs the real game window under Xvfb, optionally resizes it, saves a screenshot of
# the window and closes it politely (as a player closing the window would).
#   scripts/xshot.sh OUT.png [WIDTH HEIGHT] [-- game arguments]
# Needs: xvfb x11-apps x11-utils xdotool netpbm openbox wmctrl (apt-get install them once).
set -euo pipefail
cd "$(dirname "$0")/.."
out="$1"; shift
w=""; h=""
if [ $# -ge 2 ] && [ "$1" != "--" ]; then w="$1"; h="$2"; shift 2; fi
[ "${1:-}" = "--" ] && shift
export DISPLAY="${XSHOT_DISPLAY:-:97}"
if ! xdpyinfo >/dev/null 2>&1 && ! xdotool getdisplaygeometry >/dev/null 2>&1; then
  Xvfb "$DISPLAY" -screen 0 1920x1200x24 >/dev/null 2>&1 &
  sleep 1
  (openbox >/dev/null 2>&1 &)
  sleep 1
fi
./build/tarnwick "$@" >/tmp/xshot_game.log 2>&1 &
pid=$!
for _ in $(seq 1 50); do
  win=$(xdotool search --name '^Tarnwick' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -z "${win:-}" ] && { echo "no window"; kill $pid; exit 1; }
sleep "${XSHOT_WAIT:-2}"
if [ -n "$w" ]; then xdotool windowsize "$win" "$w" "$h"; sleep 1; fi
# The client area's absolute corner (the window manager's frame sits around it).
X=$(xwininfo -id "$win" | awk '/Absolute upper-left X/ {print $4}')
Y=$(xwininfo -id "$win" | awk '/Absolute upper-left Y/ {print $4}')
WIDTH=$(xwininfo -id "$win" | awk '/Width:/ {print $2}')
HEIGHT=$(xwininfo -id "$win" | awk '/Height:/ {print $2}')
xwd -root -silent | xwdtopnm 2>/dev/null | pamcut -left "$X" -top "$Y" -width "$WIDTH" -height "$HEIGHT" | pnmtopng > "$out"
wmctrl -c Tarnwick || true
wait $pid
echo "saved $out (${WIDTH}x${HEIGHT}), game exit $?"
