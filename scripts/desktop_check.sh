#!/usr/bin/env bash
# Plays the built game on a real X desktop, as a new user would: Xvfb with
# the openbox window manager at 800x600, 1024x768 and 1280x1024, and Xvfb
# alone at 800x600. Checks that the login dialog and the message boxes come
# up in front of the game window with the keyboard, come back when minimised
# and stay owned by it, that the whole framed window lies on the screen, that
# typing reaches the server and game keys type nothing, that a close or a
# termination request saves once and logs out, that a close while a box is
# up ends the run, and that a start without the game's files or without a
# display says why and fails.
# Screenshots go to the screenshot folder as PNG files.
#
#   scripts/desktop_check.sh [build folder (build/release)] [screenshot folder]
#
# The check runs in a network namespace of its own with only a loopback, so
# whatever listens on this machine's 127.0.0.1:9000 cannot answer the game;
# its own test server (tools/test_server) plays the server there where one
# is wanted. Its X servers live there too, reached by the namespace's own
# sockets only (no socket file, no lock file), so another X server on the
# machine can neither take a display from it nor be taken, and several checks
# can run at once. Prints a skip line and succeeds where no X server or no
# network namespace can be had.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/release}" 2>/dev/null && pwd) || build=""
shots=${2:-${build:-/tmp}/desktop_check}
game=$build/client/veltmoor
server=$build/tools/test_server

skip() {
  echo "desktop check skipped: $*"
  exit 0
}
[ -n "$build" ] && [ -x "$game" ] || skip "no game at ${1:-build/release}/client/veltmoor"
[ -x "$server" ] || skip "no test server at ${1:-build/release}/tools/test_server"
for tool in Xvfb openbox xdotool xwd xwininfo xprop convert unshare ip; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
# Into a network of its own (as root, or in a user namespace without), once.
if [ "${VXE_DESKTOP_CHECK_NET:-}" != own ]; then
  for make_net in "unshare -n" "unshare -rn"; do
    why=$($make_net true 2>&1) &&
      exec env VXE_DESKTOP_CHECK_NET=own $make_net bash "${BASH_SOURCE[0]}" "$build" "$shots"
  done
  skip "no network namespace of its own (${why##*$'\n'})"
fi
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

# Nothing here but a loopback, brought up for the test server and the game.
[ "$(ip -o link | wc -l)" = 1 ] && ip link set lo up 2>"$work/ip.log" ||
  skip "no network of its own ($(ip -o link | paste -sd' ') $(tail -1 "$work/ip.log"))"
# A display number of its own: Xvfb names its compiled keymap after it, in a
# folder that checks running at once share.
display=$(($$ % 50000 + 1000))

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
# verdict OK BAD COMMAND...: passes saying OK when the command succeeds,
# fails saying BAD otherwise.
verdict() {
  local ok=$1 bad=$2
  shift 2
  if "$@"; then pass "$label: $ok"; else fail "$label: $bad"; fi
}

# Starts Xvfb (and openbox when $2 is "openbox") at size $1. The server
# does not reset when its last client leaves: a client coming during a reset
# (openbox, the game, after a probe) could find no display.
desktop_up() {
  local size=$1 wm=$2
  export DISPLAY=":$display"
  Xvfb "$DISPLAY" -screen 0 "${size}x24" -nolisten tcp -nolisten unix -nolock -noreset \
    >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  wm_pid=""
  wait_for 100 xdotool getmouselocation || return 1
  if [ "$wm" = openbox ]; then
    openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    pids+=("$wm_pid")
    wait_for 50 wm_ready || return 1
  fi
  return 0
}

# xprop succeeds whether or not the property is there.
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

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
hex() { printf '0x%x' "$1"; }

focused_name() { xdotool getwindowfocus getwindowname 2>/dev/null; }

# The colour (r,g,b) of one screen pixel.
pixel() { xwd -root -silent | convert xwd:- -crop "1x1+$1+$2" -depth 8 txt:- | sed -n '2s/.*(\([0-9]*,[0-9]*,[0-9]*\).*/\1/p'; }

# Client area of a window: x y width height.
client_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /^ *Width/{w=$NF} /^ *Height/{h=$NF} END{print x, y, w, h}'
}

# The window manager's frame around a window: left right top bottom.
frame_extents() {
  local left right top bottom
  read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null |
    sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p')
  echo "${left:-0} ${right:-0} ${top:-0} ${bottom:-0}"
}

# The box's face colour shows just inside its lower left corner.
box_face_shown() {
  local x y w h
  read -r x y w h < <(client_geometry "$1")
  [ "$(pixel $((x + 3)) $((y + h - 3)))" = "212,208,200" ]
}

is_dialog() { xprop -id "$1" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG; }
no_maximise() { ! xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -q _NET_WM_ACTION_MAXIMIZE; }
# Mapped and not minimised.
shown() { xwininfo -id "$1" | grep -q IsViewable && ! xprop -id "$1" _NET_WM_STATE | grep -q HIDDEN; }

# The box or dialog titled $1 is shown; with a window manager it cannot be
# maximised and, minimised (openbox keeps that button on dialogs, and takes
# the game window along), it comes back. Then it has the keyboard, its own
# face (not the game window's picture) shows inside it, and it is a dialog to
# the window manager. Sets box to its window.
check_in_front() {
  local title=$1
  if ! wait_for 100 window_named "$title"; then
    fail "$label: no window \"$title\" ($(game_state))"
    return 1
  fi
  box=$(window_named "$title")
  sleep 0.5
  if [ -n "$wm_pid" ]; then
    verdict "\"$title\" offers no maximise" "\"$title\" can be maximised" no_maximise "$box"
    xdotool windowminimize "$box"
    verdict "\"$title\" minimised comes back" "\"$title\" stays minimised" wait_for 30 shown "$box"
    sleep 0.3
  fi
  verdict "\"$title\" has the keyboard" "the keyboard is with \"$(focused_name)\", not \"$title\"" \
    test "$(focused_name)" = "$title"
  verdict "\"$title\" is drawn in front" "\"$title\" is hidden" box_face_shown "$box"
  verdict "\"$title\" is a dialog window" "\"$title\" is $(xprop -id "$box" _NET_WM_WINDOW_TYPE)" \
    is_dialog "$box"
}

# The windows from the bottom to the top: the window manager's list, or
# without one the screen's own windows (which xwininfo lists from the top).
stacking() {
  if [ -n "$wm_pid" ]; then
    xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*'
  else
    xwininfo -root -children | grep -o '^ *0x[0-9a-f]*' | tac
  fi
}

# Window $1 lies above window $2.
stacked_above() {
  local order
  order=$(stacking)
  local above=-1 below=-1 i=0 w
  for w in $order; do
    [ "$((w))" = "$1" ] && above=$i
    [ "$((w))" = "$2" ] && below=$i
    i=$((i + 1))
  done
  ((above > below && below >= 0))
}

# The box $box belongs to the game window $1: transient for it, and still
# above it (and drawn) after a click on the game window.
check_owned() {
  local main=$1 owner x y w h
  owner=$(xprop -id "$box" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*# *//p')
  verdict "the box is transient for the game window $(hex "$main")" \
    "the box's WM_TRANSIENT_FOR is \"${owner:-not set}\", not the game window $(hex "$main")" \
    test "$((${owner:-0}))" = "$main"
  read -r x y w h < <(client_geometry "$main")
  xdotool mousemove $((x + 20)) $((y + 20)) click 1
  sleep 0.5
  verdict "a click on the game window leaves the box above it" \
    "after a click on the game window the box is not above it (bottom to top: $(stacking | paste -sd' '))" \
    stacked_above "$box" "$main"
  verdict "the box is drawn after a click on the game window" \
    "the box is not drawn after a click on the game window" box_face_shown "$box"
}

# Whether the game still runs, and the last line it wrote.
game_state() {
  local state="the game runs"
  kill -0 "$game_pid" 2>/dev/null || state="the game has ended"
  echo "$state; its last line: $(grep -v '^ALSA' "$work/game.err" | tail -1); $(xvfb_state)"
}
xvfb_state() {
  local state="Xvfb runs"
  kill -0 "$xvfb" 2>/dev/null || state="Xvfb has ended"
  echo "$state: $(grep -v '^$' "$work/xvfb.log" | tail -2 | paste -sd' ')"
}

# Starts the game in folder $1, in the check's own network, and answers the
# login dialog with name $2.
start_game() {
  (cd "$1" && exec env -u SDL_VIDEODRIVER "$game") \
    >"$work/game.out" 2>"$work/game.err" &
  game_pid=$!
  pids+=("$game_pid")
  check_in_front "Veltmoor Sever Login" || return 1
  xdotool type --delay 20 "$2"
  xdotool key Return
}

# Waits up to $1 tenths of a second (100) for the game to end; sets status to
# its exit status (or "running", and stops it).
wait_game() {
  local tries=${1:-100}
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

# After the box of a failed connection: the game starts solo and its title
# becomes "Veltmoor" again once the world is shown.
wait_for_solo() {
  wait_for 100 window_gone "Veltmoor Player Client" || return 1
  sleep 1
  wait_for 200 window_named Veltmoor || return 1
  sleep 1
}

check_placement() {
  local id=$1 width=$2 height=$3 x y w h left right top bottom
  read -r x y w h < <(client_geometry "$id")
  read -r left right top bottom < <(frame_extents "$id")
  if ((w == 640 && h == 480 && x - left >= 0 && y - top >= 0 &&
    x + w + right <= width && y + h + bottom <= height)); then
    pass "$label: the framed window ($((x - left)),$((y - top)))-($((x + w + right)),$((y + h + bottom))) lies on the screen"
  else
    fail "$label: client ${w}x$h at ($x,$y) with frame $left/$top/$right/$bottom is not wholly on ${width}x$height"
  fi
}

# With a window manager and no server: the box comes up over the shown game
# window and stays its own; then solo play and a close.
play_with_wm() {
  local size=$1 width=${1%x*} height=${1#*x} main
  if start_game "$build/assets" "Nobody"; then
    if check_in_front "Veltmoor Player Client"; then
      shot "box_$size"
      main=$(window_named Veltmoor)
      check_owned "$main"
      xdotool windowactivate --sync "$box" key Return
    fi
    if wait_for_solo; then
      main=$(window_named Veltmoor)
      check_placement "$main" "$width" "$height"
      shot "town_$size"
      xdotool windowactivate --sync "$main" key alt+F4
    else
      fail "$label: the game window never came"
    fi
    wait_game
    verdict "closed, exit status 0" "exit status $status" test "$status" = 0
  fi
}

# Without a window manager: the box still comes up in front with the
# keyboard and stays there after a click on the game, and Esc ends the game.
play_without_wm() {
  if start_game "$build/assets" "Nobody"; then
    if check_in_front "Veltmoor Player Client"; then
      shot "box_no_wm"
      check_owned "$(window_named Veltmoor)"
      xdotool key Return
    fi
    wait_for_solo || fail "$label: the game window never came"
    xdotool key Escape
    wait_game
    verdict "Esc ends it, exit status 0" "exit status $status" test "$status" = 0
  fi
}

# The check's test server in the game's network, on the game's port; its
# lines go to $work/server.log.
server_up() {
  : >"$work/server.log"
  "$server" play 9000 >"$work/server.log" 2>&1 &
  pids+=("$!")
  wait_for 50 grep -qx listening "$work/server.log"
}
server_said() { grep -qx "$1" "$work/server.log"; }
# What the game said to the server in the game, on one line.
said_lines() { sed -n '/^say\|^save\|^logout\|^closed/p' "$work/server.log" | paste -sd' '; }
# One save, then the logout, and nothing of the kind else.
saved_once() { [ "$(sed -n '/^save\|^logout/p' "$work/server.log" | paste -sd' ')" = "save logout" ]; }

# Logs in to the test server as "Nobody" and waits for the world; sets main.
play_online() {
  server_up || {
    fail "$label: the test server did not start"
    return 1
  }
  start_game "$build/assets" "Nobody" || return 1
  if ! wait_for 200 server_said "in world" || ! wait_for 100 window_named Veltmoor; then
    fail "$label: the game never entered the world (server: $(paste -sd' ' "$work/server.log"))"
    return 1
  fi
  main=$(window_named Veltmoor)
  sleep 1
  xdotool windowactivate --sync "$main"
}

# Online: typed letters reach the server in the order the keys went down,
# keypad + jumps without typing, and a close by the window manager saves
# once, then logs out.
play_online_close() {
  local main
  if play_online; then
    # Released in the other order: "th" all the same.
    xdotool type --delay 30 "say "
    xdotool keydown t keydown h keyup h keyup t key Return
    wait_for 30 server_said "say.*"
    verdict "typed \"say th\" says 'th' to the server" "the server heard: $(said_lines)" \
      server_said "say th"
    xdotool key KP_Add
    sleep 0.3
    xdotool type --delay 30 "say x"
    xdotool key Return
    wait_for 30 server_said "say x"
    verdict "keypad + types nothing (the next line says 'x')" "the server heard: $(said_lines)" \
      test "$(grep -c '^say' "$work/server.log")" = 2 -a "$(grep '^say' "$work/server.log" | tail -1)" = "say x"
    shot online_town
    xdotool windowactivate --sync "$main" key alt+F4
    wait_game
    verdict "closed, exit status 0" "exit status $status" test "$status" = 0
    wait_for 30 server_said closed
    verdict "one close gives one save, then the logout" "the server heard: $(said_lines)" saved_once
  fi
}

# Online: a termination request in the game saves, then logs out.
play_online_terminate() {
  local main
  if play_online; then
    kill -TERM "$game_pid"
    wait_game
    verdict "exit status 0" "exit status $status" test "$status" = 0
    wait_for 30 server_said closed
    verdict "SIGTERM saves, then logs out" "the server heard: $(said_lines)" saved_once
  fi
}

game_or_box_gone() { ! kill -0 "$game_pid" 2>/dev/null || window_gone "Veltmoor Player Client"; }

# A close of the game window while the "Cannot connect" box is up ends the
# run (at once, or when the box is answered); the solo world never opens.
close_during_box() {
  local main x y w h left right top bottom
  if start_game "$build/assets" "Nobody" && wait_for 100 window_named "Veltmoor Player Client"; then
    box=$(window_named "Veltmoor Player Client")
    main=$(window_named Veltmoor)
    sleep 0.5
    # The close button at the right end of the game window's title bar.
    read -r x y w h < <(client_geometry "$main")
    read -r left right top bottom < <(frame_extents "$main")
    xdotool mousemove $((x + w + right - 11)) $((y - top + 9))
    shot close_during_box
    xdotool click 1
    wait_for 30 game_or_box_gone
    local after="the box is gone"
    if kill -0 "$game_pid" 2>/dev/null && [ -n "$(window_named "Veltmoor Player Client")" ]; then
      after="the box was still up and answered"
      xdotool windowactivate --sync "$box" key Return
    fi
    wait_game 50
    verdict "the run ends, exit status 0" \
      "exit status $status after the close ($after; the game window is \"$(xdotool getwindowname "$main" 2>/dev/null)\")" \
      test "$status" = 0
  else
    fail "$label: no box \"Veltmoor Player Client\""
  fi
}

# Started in a folder without the game's files: a box and standard error say
# what was looked for where, and the exit status is 1.
start_without_files() {
  mkdir -p "$work/empty"
  if start_game "$work/empty" "solo"; then
    # The game window's title says it is loading; the box is the only
    # "Veltmoor" then.
    wait_for 100 window_named "Entering World..."
    check_in_front "Veltmoor" && shot "no_files"
    xdotool key Return
    wait_game
    verdict "exit status 1" "exit status $status" test "$status" = 1
    verdict "standard error says $(grep 'Veltmoor:' "$work/game.err" | head -1)" \
      "standard error does not name the archive and the folder" \
      grep -q "veltmoor.vxe\" in the folder $work/empty" "$work/game.err"
  fi
}

# Text $1 matches pattern $2.
matches() { [[ $1 == $2 ]]; }

# Started without a display, or with one that nobody serves (the check's
# own number while no Xvfb runs): standard error says why and the exit
# status is 1, rather than a window nobody can see.
start_without_display() {
  local said how want
  for how in unset unserved; do
    if [ "$how" = unset ]; then
      (cd "$build/assets" && exec env -u DISPLAY -u SDL_VIDEODRIVER "$game") \
        >"$work/game.out" 2>"$work/game.err" &
      want="Veltmoor: cannot open a window: no display (is DISPLAY set?)"
    else
      (cd "$build/assets" && exec env -u SDL_VIDEODRIVER DISPLAY=":$display" "$game") \
        >"$work/game.out" 2>"$work/game.err" &
      want="Veltmoor: cannot open a window: *"
    fi
    game_pid=$!
    pids+=("$game_pid")
    wait_game
    verdict "DISPLAY $how: exit status 1" "DISPLAY $how: exit status $status" test "$status" = 1
    said=$(grep -m1 'Veltmoor:' "$work/game.err")
    verdict "DISPLAY $how: standard error says $said" \
      "DISPLAY $how: standard error says \"${said:-no line of the game}\"" matches "$said" "$want"
  done
}

# scene LABEL SIZE openbox|bare FUNCTION [ARGUMENT...]: runs the function on
# a desktop of its own (Xvfb at SIZE, with openbox or bare); SIZE "-" runs it
# with no desktop at all.
scene() {
  label=$1
  local size=$2 wm=$3
  shift 3
  echo "$label"
  if [ "$size" = - ]; then
    "$@"
  elif desktop_up "$size" "$wm"; then
    "$@"
    if [ -n "$wm_pid" ] && ! kill -0 "$wm_pid" 2>/dev/null; then
      wait "$wm_pid"
      fail "$label: openbox ended on the way, status $? ($(grep -v 'menu file' "$work/openbox.log" | tail -2 | paste -sd' '); $(xvfb_state))"
    fi
    desktop_down
  else
    fail "$label: no X server"
    desktop_down
  fi
}

desktop_up 800x600 bare || skip "no X server could be started (Xvfb: $(tail -1 "$work/xvfb.log"))"
desktop_down
for size in 800x600 1024x768 1280x1024; do scene "openbox $size" "$size" openbox play_with_wm "$size"; done
scene "no window manager 800x600" 800x600 bare play_without_wm
scene online 800x600 openbox play_online_close
scene "online, terminated" 800x600 openbox play_online_terminate
scene "close during a box" 800x600 openbox close_during_box
scene "no files" 800x600 openbox start_without_files
scene "no display" - - start_without_display

echo "desktop check: screenshots in $shots"
if ((failures > 0)); then
  echo "desktop check FAILED ($failures of $checks checks)"
  exit 1
fi
echo "desktop check passed ($checks checks)"
