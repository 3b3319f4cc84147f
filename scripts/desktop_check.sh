#!/usr/bin/env bash
# Plays the built game on a real X desktop, as a new user would: Xvfb with
# the openbox window manager at 800x600, 1024x768 and 1280x1024, and Xvfb
# alone at 800x600. Checks that the login dialog and the message boxes come
# up in front of the game window with the keyboard, that the whole framed
# window lies on the screen, that typing and closing work, and that a start
# without the game's files says why and fails. Screenshots go to the
# screenshot folder as PNG files.
#
#   scripts/desktop_check.sh [build folder (build/release)] [screenshot folder]
#
# Prints a skip line and succeeds where no X server can be started.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/release}" 2>/dev/null && pwd) || build=""
shots=${2:-${build:-/tmp}/desktop_check}
game=$build/client/veltmoor

skip() {
  echo "desktop check skipped: $*"
  exit 0
}
[ -n "$build" ] && [ -x "$game" ] || skip "no game at ${1:-build/release}/client/veltmoor"
for tool in Xvfb openbox xdotool xwd xwininfo xprop convert; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
mkdir -p "$shots"

work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
checks=0
pass() {
  checks=$((checks + 1))
  echo "  ok: $*"
}
fail() {
  checks=$((checks + 1))
  failures=$((failures + 1))
  echo "  FAILED: $*"
}

# Waits up to $1 tenths of a second for the command to succeed.
wait_for() {
  local tries=$1
  shift
  while ((tries-- > 0)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Starts Xvfb (and openbox when $2 is "wm") on a free display at size $1.
desktop_up() {
  local size=$1 wm=$2 n
  for n in $(seq 71 129); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
  done
  export DISPLAY=:$n
  Xvfb "$DISPLAY" -screen 0 "${size}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  wait_for 50 xdotool getmouselocation || return 1
  wm_pid=""
  if [ "$wm" = wm ]; then
    openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    pids+=("$wm_pid")
    wait_for 50 xprop -root _NET_SUPPORTING_WM_CHECK || return 1
  fi
  return 0
}

desktop_down() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null
}

shot() { xwd -root -silent | convert xwd:- "png:$shots/$1.png"; }

# The shown window with this exact title, or nothing.
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
window_gone() { [ -z "$(window_named "$1")" ]; }

# After the box of a failed connection: the game starts solo and its title
# becomes "Veltmoor" again once the world is shown.
wait_for_game() {
  wait_for 100 window_gone "Veltmoor Player Client" || return 1
  sleep 1
  wait_for 200 window_named Veltmoor || return 1
  sleep 1
}

focused_name() { xdotool getwindowfocus getwindowname 2>/dev/null; }

# The colour (r,g,b) of one screen pixel.
pixel() { xwd -root -silent | convert xwd:- -crop "1x1+$1+$2" -depth 8 txt:- | sed -n '2s/.*(\([0-9]*,[0-9]*,[0-9]*\).*/\1/p'; }

# Client area of a window: x y width height.
client_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /^ *Width/{w=$NF} /^ *Height/{h=$NF} END{print x, y, w, h}'
}

# The box or dialog titled $1 is shown, has the keyboard, and its own face
# (not the game window's picture) shows inside it.
check_in_front() {
  local title=$1 label=$2 id x y w h colour
  if ! wait_for 100 window_named "$title"; then
    fail "$label: no window \"$title\""
    return 1
  fi
  id=$(window_named "$title")
  sleep 0.5
  if [ "$(focused_name)" = "$title" ]; then
    pass "$label: \"$title\" has the keyboard"
  else
    fail "$label: the keyboard is with \"$(focused_name)\", not \"$title\""
  fi
  read -r x y w h < <(client_geometry "$id")
  colour=$(pixel $((x + 3)) $((y + h - 3)))
  if [ "$colour" = "212,208,200" ]; then
    pass "$label: \"$title\" is drawn in front"
  else
    fail "$label: \"$title\" is hidden (pixel $colour)"
  fi
}

# Starts the game in folder $1, answers the login dialog with name $2.
start_game() {
  (cd "$1" && exec "$game") >"$work/game.out" 2>"$work/game.err" &
  game_pid=$!
  pids+=("$game_pid")
  check_in_front "Veltmoor Sever Login" "$label" || return 1
  xdotool type --delay 20 "$2"
  xdotool key Return
}

# Waits for the game to end; sets status to its exit status (or "running").
wait_game() {
  local tries=100
  while ((tries-- > 0)); do
    if ! kill -0 "$game_pid" 2>/dev/null; then
      wait "$game_pid"
      status=$?
      return
    fi
    sleep 0.1
  done
  kill "$game_pid" 2>/dev/null
  status=running
}

check_placement() {
  local id=$1 width=$2 height=$3 x y w h left right top bottom
  read -r x y w h < <(client_geometry "$id")
  read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null |
    sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p')
  left=${left:-0} right=${right:-0} top=${top:-0} bottom=${bottom:-0}
  if ((w == 640 && h == 480 && x - left >= 0 && y - top >= 0 &&
    x + w + right <= width && y + h + bottom <= height)); then
    pass "$label: the framed window ($((x - left)),$((y - top)))-($((x + w + right)),$((y + h + bottom))) lies on the screen"
  else
    fail "$label: client ${w}x$h at ($x,$y) with frame $left/$top/$right/$bottom is not wholly on ${width}x$height"
  fi
}

# With a window manager: no server answers, so the box comes up over the
# shown game window; then solo play, typing and a close.
play_with_wm() {
  local size=$1 width=${1%x*} height=${1#*x} id status
  label="openbox $size"
  echo "$label"
  desktop_up "$size" wm || {
    fail "$label: no X server"
    return
  }
  if start_game "$build/assets" "Nobody"; then
    check_in_front "Veltmoor Player Client" "$label" && shot "box_$size"
    xdotool key Return
    if wait_for_game; then
      id=$(window_named Veltmoor)
      check_placement "$id" "$width" "$height"
      # Released in the other order: "th" all the same.
      xdotool keydown t keydown h keyup h keyup t
      sleep 0.5
      shot "town_$size"
      xdotool windowactivate --sync "$id" key alt+F4
    else
      fail "$label: the game window never came"
    fi
    wait_game
    [ "$status" = 0 ] && pass "$label: closed, exit status 0" || fail "$label: exit status $status"
  fi
  desktop_down
}

# Without a window manager: the box still comes up in front with the
# keyboard, and Esc ends the game.
play_without_wm() {
  local status
  label="no window manager 800x600"
  echo "$label"
  desktop_up 800x600 none || {
    fail "$label: no X server"
    return
  }
  if start_game "$build/assets" "Nobody"; then
    check_in_front "Veltmoor Player Client" "$label" && shot "box_no_wm"
    xdotool key Return
    wait_for_game || fail "$label: the game window never came"
    xdotool key Escape
    wait_game
    [ "$status" = 0 ] && pass "$label: Esc ends it, exit status 0" || fail "$label: exit status $status"
  fi
  desktop_down
}

# Started in a folder without the game's files: a box and standard error say
# what was looked for where, and the exit status is 1.
start_without_files() {
  local status
  label="no files"
  echo "$label"
  desktop_up 800x600 wm || {
    fail "$label: no X server"
    return
  }
  mkdir -p "$work/empty"
  if start_game "$work/empty" "solo"; then
    # The game window's title says it is loading; the box is the only
    # "Veltmoor" then.
    wait_for 100 window_named "Entering World..."
    check_in_front "Veltmoor" "$label" && shot "no_files"
    xdotool key Return
    wait_game
    [ "$status" = 1 ] && pass "$label: exit status 1" || fail "$label: exit status $status"
    if grep -q "veltmoor.vxe\" in the folder $work/empty" "$work/game.err"; then
      pass "$label: standard error says $(grep 'Veltmoor:' "$work/game.err" | head -1)"
    else
      fail "$label: standard error does not name the archive and the folder"
    fi
  fi
  desktop_down
}

desktop_up 800x600 none || skip "no X server could be started (Xvfb: $(tail -1 "$work/xvfb.log"))"
desktop_down
for size in 800x600 1024x768 1280x1024; do play_with_wm "$size"; done
play_without_wm
start_without_files

echo "desktop check: screenshots in $shots"
if ((failures > 0)); then
  echo "desktop check FAILED ($failures of $checks checks)"
  exit 1
fi
echo "desktop check passed ($checks checks)"
