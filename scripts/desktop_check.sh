#!/usr/bin/env bash
# Plays the built game on a real X desktop, as a new user would: Xvfb with
# the openbox window manager at 800x600, 1024x768 and 1280x1024, and Xvfb
# alone at 800x600. Checks that the login dialog and the message boxes come
# up in front of the game window with the keyboard, come back when minimised
# and stay owned by it, that the whole framed window lies on the screen, that
# typing reaches the server and game keys type nothing, that a close or a
# termination request or a hangup saves once and logs out, that a close while
# a box is up ends the run, that the game window repaints what a moved box
# uncovered and stays where the player moved it, that a connect nobody
# answers can be closed at once and gives up on its own, that the login
# dialog and the "Cannot connect" box minimised in many fresh games come
# back with the game running on, and that a start without the game's files
# or without a display says why and fails. Screenshots go to the screenshot
# folder as PNG files.
#
# A wait for something to appear or happen gives up only after a minute
# (desktop_lib.sh's patience); where time itself is checked, it is measured
# from the request, and its bound grows with the pace of the run.
#
#   scripts/desktop_check.sh [build folder (build/release)] [screenshot folder]
#
# The check runs in a network namespace of its own with only a loopback, so
# whatever listens on this machine's 127.0.0.1:9000 cannot answer the game;
# its own test server (tools/test_server) plays the server there where one
# is wanted. Its X servers live there too, reached by the namespace's own
# sockets only (no socket file, no lock file), so another X server on the
# machine can neither take a display from it nor be taken, and several checks
# can run at once; it has a keymap folder of its own for them. It runs in a
# process group of its own and ends only what of that group still runs.
# Prints a skip line and succeeds where no X server or no network namespace
# can be had.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd) || exit 1
build=$(cd "${1:-$root/build/release}" 2>/dev/null && pwd) || build=""
shots=${2:-${build:-/tmp}/desktop_check}
game=$build/client/veltmoor
server=$build/tools/test_server
source "$root/scripts/common.sh" || exit 1
source "$root/scripts/desktop_lib.sh" || exit 1

skip() {
  echo "desktop check skipped: $*"
  exit 0
}
[[ -n $build && -x $game ]] || skip "no game at ${1:-build/release}/client/veltmoor"
[ -x "$server" ] || skip "no test server at ${1:-build/release}/tools/test_server"
for tool in Xvfb openbox xdotool xwd xwininfo xprop convert unshare ip ss mount; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
# Into a network and a mount table of its own (as root, or in a user
# namespace without) and a process group of its own, once.
if [ "${VXE_DESKTOP_CHECK_NET:-}" != own ]; then
  for make_space in "unshare -nm" "unshare -rnm"; do
    if why=$($make_space true 2>&1); then
      # shellcheck disable=SC2086  # the command and its options
      run_in_own_group env VXE_DESKTOP_CHECK_NET=own $make_space bash "${BASH_SOURCE[0]}" "$build" "$shots"
    fi
  done
  skip "no network namespace of its own (${why##*$'\n'})"
fi
in_own_group || skip "not in a process group of its own"
mkdir -p "$shots"

vxe_temp_folder work "desktop check"
exit_trap own_group_exit
catch_signals end "desktop check" "ending what it started"

# Nothing here but a loopback, brought up for the test server and the game.
if [ "$(ip -o link | wc -l)" != 1 ] || ! ip link set lo up 2>"$work/ip.log"; then
  skip "no network of its own ($(ip -o link | paste -sd' ') $(tail -1 "$work/ip.log"))"
fi
# Xvfb compiles its keymap to a file named after its display number, which
# every check in a network of its own has as 0: a keymap folder of its own.
mount -t tmpfs tmpfs /var/lib/xkb 2>"$work/mount.log" ||
  echo "note: no keymap folder of its own ($(tail -1 "$work/mount.log")); checks at once may clash"

# Every verdict is one line in the results. A signal that came ends the
# check before the next verdict, which would judge a desktop being ended.
pass() {
  signal_point
  echo "  ok: $*"
  echo ok >>"$work/results"
}
fail() {
  signal_point
  echo "  FAILED: $*"
  echo "FAILED ${scene_label:-start}: $*" >>"$work/results"
}
# verdict OK BAD COMMAND...: passes saying OK when the command succeeds,
# fails saying BAD otherwise.
verdict() {
  local ok=$1 bad=$2
  shift 2
  if "$@"; then pass "$ok"; else fail "$bad"; fi
}

shot() { xwd -root -silent | convert xwd:- "png:$shots/$1.png"; }
hex() { printf '0x%x' "$1"; }

focused_name() { xdotool getwindowfocus getwindowname 2>/dev/null; }
focused_on() { [ "$(focused_name)" = "$1" ]; }

# The colour (r,g,b) of one pixel of window $1, as the screen shows it.
pixel() { xwd -id "$1" -silent | convert xwd:- -crop "1x1+$2+$3" -depth 8 txt:- | sed -n '2s/.*(\([0-9]*,[0-9]*,[0-9]*\).*/\1/p'; }

# The window manager's frame around a window: left right top bottom.
frame_extents() {
  local left right top bottom
  read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null |
    sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p')
  echo "${left:-0} ${right:-0} ${top:-0} ${bottom:-0}"
}
framed() { [ "$(frame_extents "$1")" != "0 0 0 0" ]; }

# The window's place as xdotool gives it: X,Y.
position() { xdotool getwindowgeometry "$1" 2>/dev/null | sed -n 's/^ *Position: *\([0-9-]*,[0-9-]*\).*/\1/p'; }

# The box's face colour shows just inside its lower left corner.
box_face_shown() {
  local h
  read -r _ _ _ h < <(client_geometry "$1")
  [ "$(pixel "$1" 3 $((h - 3)))" = "212,208,200" ]
}

is_dialog() { xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG; }
actions_set() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -q =; }
no_maximise() { ! xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -q _NET_WM_ACTION_MAXIMIZE; }
# Mapped and not minimised.
shown() { window_info "$1" | grep -q IsViewable && ! xprop -id "$1" _NET_WM_STATE | grep -q HIDDEN; }

# Window $1 was taken off the screen and put back on it since its map log
# $2 began, and is shown now.
unmapped_and_back() {
  awk '/^UnmapNotify/ { off = 1 } /^MapNotify/ && off { back = 1 } END { exit !back }' "$2" &&
    shown "$1"
}

# minimise_back WINDOW GAME WHY: minimises WINDOW of the running game GAME
# and requires the window manager to take it off the screen and the window
# to come back, while the game runs on. Fails, setting the variable WHY to
# what happened, when it does not. The comeback may be quicker than any
# look at the window, so the window's map events are logged from before the
# minimise.
# shellcheck disable=SC2034  # minimise_why is set through the name
minimise_back() {
  local window=$1 game=$2 spy log="$work/map.log"
  local -n minimise_why=$3
  spawn spy "$log" xev -id "$window" -event structure -event property
  # The log has begun once a mark put on the window shows in it.
  if ! wait_for "$patience" eval "xprop -id $window -f _DESKTOP_CHECK_MARK 8s -set _DESKTOP_CHECK_MARK 1 &&
      grep -q _DESKTOP_CHECK_MARK '$log'"; then
    minimise_why="no log of its events ($(tail -1 "$log"))"
    stop_job "$spy"
    return 1
  fi
  xdotool windowminimize "$window"
  wait_for "$patience" eval "unmapped_and_back $window '$log' || ! job_running $game"
  stop_job "$spy"
  if ! job_running "$game"; then
    minimise_why="the game ended ($(game_state "$game"))"
  elif ! grep -q '^UnmapNotify' "$log"; then
    minimise_why="the window manager never took it off the screen"
  elif ! unmapped_and_back "$window" "$log"; then
    minimise_why="it stays minimised"
  else
    return 0
  fi
  return 1
}

# check_in_front TITLE GAME: the box or dialog titled TITLE of the game with
# process id GAME is shown; with a window manager it cannot be maximised and,
# minimised (openbox keeps that button on dialogs, and takes the game window
# along), it comes back. Then it has the keyboard, its own face (not the game
# window's picture) shows inside it, and it is a dialog to the window manager.
check_in_front() {
  local title=$1 box why
  if ! wait_for "$patience" window_shown "$title"; then
    fail "no window \"$title\" ($(game_state "$2"))"
    return 1
  fi
  box=$(window_named "$title")
  if wm_running; then
    wait_for "$patience" actions_set "$box"
    verdict "\"$title\" offers no maximise" "\"$title\" can be maximised" no_maximise "$box"
    if minimise_back "$box" "$2" why; then
      pass "\"$title\" minimised comes back"
    else
      fail "\"$title\" minimised: $why"
      job_running "$2" || return 1
    fi
  fi
  if wait_for "$patience" focused_on "$title"; then
    pass "\"$title\" has the keyboard"
  else
    fail "the keyboard is with \"$(focused_name)\", not \"$title\""
  fi
  verdict "\"$title\" is drawn in front" "\"$title\" is hidden" wait_for "$patience" box_face_shown "$box"
  verdict "\"$title\" is a dialog window" "\"$title\" is $(xprop -id "$box" _NET_WM_WINDOW_TYPE)" \
    is_dialog "$box"
}

# The windows from the bottom to the top: the window manager's list, or
# without one the screen's own windows (which xwininfo lists from the top).
stacking() {
  if wm_running; then
    xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*'
  else
    xwininfo -root -children | grep -o '^ *0x[0-9a-f]*' | tac
  fi
}

# Window $1 lies above window $2.
stacked_above() {
  local order above=-1 below=-1 i=0 w
  order=$(stacking)
  for w in $order; do
    [ "$((w))" = "$1" ] && above=$i
    [ "$((w))" = "$2" ] && below=$i
    i=$((i + 1))
  done
  ((above > below && below >= 0))
}

# check_owned BOX MAIN: the box belongs to the game window: transient for
# it, and still above it and drawn after a click on the game window, for as
# long as the window manager and the game take to act on the click.
check_owned() {
  local box=$1 main=$2 owner x y w h
  owner=$(xprop -id "$box" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*# *//p')
  verdict "the box is transient for the game window $(hex "$main")" \
    "the box's WM_TRANSIENT_FOR is \"${owner:-not set}\", not the game window $(hex "$main")" \
    test "$((${owner:-0}))" = "$main"
  read -r x y w h < <(client_geometry "$main")
  xdotool mousemove $((x + 20)) $((y + 20)) click 1
  if wait_then_hold "$patience" 0.5 stacked_above "$box" "$main"; then
    pass "a click on the game window leaves the box above it"
  else
    fail "after a click on the game window the box is not above it (bottom to top: $(stacking | paste -sd' '))"
  fi
  verdict "the box is drawn after a click on the game window" \
    "the box is not drawn after a click on the game window" wait_then_hold "$patience" 0.5 box_face_shown "$box"
}

# Whether the game with process id $1 still runs, the last line it wrote (or
# the X error it met, and its request) and whether the X server answers.
game_state() {
  local state="the game runs" x="the X server answers" said
  job_running "$1" || state="the game has ended"
  x_answers || x="the X server does not answer: $(grep -v '^$' "$work/xvfb.log" | tail -2 | paste -sd' ')"
  said=$(grep -m1 -A1 '^X Error' "$work/game.log" | tr -s ' ' | paste -sd' ')
  [ -n "$said" ] || said="its last line: $(grep -v '^ALSA' "$work/game.log" | tail -1)"
  echo "$state; $said; $x"
}

# An exit status as a verdict names it.
status_text() {
  if [ "$1" = 124 ]; then echo "still running (stopped)"; else echo "exit status $1"; fi
}

# launch VARIABLE FOLDER: starts the game in FOLDER, in the check's own
# network, sets VARIABLE to its process id and waits for its login dialog.
# The time that took, in milliseconds, is this run's pace (start_ms).
launch() {
  local -n launched=$1
  local from now
  now_us from
  spawn launched "$work/game.log" env -C "$2" -u SDL_VIDEODRIVER "$game"
  if ! wait_for "$patience" window_shown "Veltmoor Sever Login"; then
    fail "no login dialog ($(game_state "$launched"))"
    return 1
  fi
  now_us now
  start_ms=$(((now - from) / 1000))
}
start_ms=700

# The game starts to its login dialog in about 0.7 s on this machine when
# it is quiet. in_time FLOOR: the bound, in milliseconds, of something a
# player would notice after FLOOR milliseconds, at the pace of this run:
# FLOOR, or as many times more as the last start took more than 0.7 s.
in_time() {
  local scaled=$(($1 * start_ms / 700))
  echo $((scaled > $1 ? scaled : $1))
}

# start_game VARIABLE FOLDER [NAME]: launches the game in FOLDER and sets
# VARIABLE to its process id; with NAME it answers the login dialog with it,
# once the dialog is checked in front.
start_game() {
  local -n started=$1
  launch started "$2" || return 1
  [ $# -lt 3 ] && return 0
  check_in_front "Veltmoor Sever Login" "$started" || return 1
  xdotool type --delay 20 "$3"
  xdotool key Return
}

# game_at_box GAME BOX MAIN: launches the game, logs in as "Nobody" where no
# server answers and waits for the "Cannot connect" box; sets GAME to the
# game's process id, BOX to the box and MAIN to the game window.
# shellcheck disable=SC2034  # set through the names
game_at_box() {
  local -n at_box_game=$1 at_box=$2 at_box_main=$3
  launch at_box_game "$build/assets" || return 1
  key_to "$(window_named "Veltmoor Sever Login")" N o b o d y Return
  if ! wait_for "$patience" window_shown "Veltmoor Player Client"; then
    fail "no box \"Veltmoor Player Client\" ($(game_state "$at_box_game"))"
    return 1
  fi
  at_box=$(window_named "Veltmoor Player Client")
  at_box_main=$(window_named Veltmoor)
}

# world_up MAIN TITLES: the game window MAIN, whose titles go to TITLES from
# before the world was asked for, has entered the world and shows it.
world_up() { wait_for "$patience" world_entered "$2" && wait_for "$patience" window_drawn "$1"; }

check_placement() {
  local id=$1 width=$2 height=$3 x y w h left right top bottom
  read -r x y w h < <(client_geometry "$id")
  read -r left right top bottom < <(frame_extents "$id")
  if ((w == 640 && h == 480 && x - left >= 0 && y - top >= 0 &&
    x + w + right <= width && y + h + bottom <= height)); then
    pass "the framed window ($((x - left)),$((y - top)))-($((x + w + right)),$((y + h + bottom))) lies on the screen"
  else
    fail "client ${w}x$h at ($x,$y) with frame $left/$top/$right/$bottom is not wholly on ${width}x$height"
  fi
}

# With a window manager and no server: the box comes up over the shown game
# window and stays its own; then solo play and a close.
play_with_wm() {
  local size=$1 width=${1%x*} height=${1#*x} main box g status
  start_game g "$build/assets" Nobody || return
  if check_in_front "Veltmoor Player Client" "$g"; then
    shot "box_$size"
    box=$(window_named "Veltmoor Player Client")
    main=$(window_named Veltmoor)
    check_owned "$box" "$main"
    title_spy "$main" "$work/titles"
    key_to "$box" Return
    if world_up "$main" "$work/titles"; then
      check_placement "$main" "$width" "$height"
      shot "town_$size"
      key_to "$main" alt+F4
    else
      fail "the game window never showed the world ($(game_state "$g"))"
    fi
  fi
  wait_job "$g" "$patience"
  status=$?
  verdict "closed, exit status 0" "$(status_text $status)" test "$status" = 0
}

# Without a window manager: the box still comes up in front with the
# keyboard and stays there after a click on the game, and Esc ends the game.
play_without_wm() {
  local main g status
  start_game g "$build/assets" Nobody || return
  if check_in_front "Veltmoor Player Client" "$g"; then
    shot "box_no_wm"
    main=$(window_named Veltmoor)
    check_owned "$(window_named "Veltmoor Player Client")" "$main"
    title_spy "$main" "$work/titles"
    xdotool key Return
    world_up "$main" "$work/titles" || fail "the game window never showed the world ($(game_state "$g"))"
    xdotool key Escape
  fi
  wait_job "$g" "$patience"
  status=$?
  verdict "Esc ends it, exit status 0" "$(status_text $status)" test "$status" = 0
}

# The box's old place inside the game window is drawn again, black (no
# frame has been drawn yet), after the box moved away in three steps.
repaint_before_first_frame() {
  local g box main bx by bw bh left right top bottom mx my mw mh x0 y0 x1 y1 i fx
  game_at_box g box main || return
  wait_for "$patience" box_face_shown "$box"
  read -r bx by bw bh < <(client_geometry "$box")
  read -r left right top bottom < <(frame_extents "$box")
  read -r mx my mw mh < <(client_geometry "$main")
  # The box's place, frame included, where it lies over the game window.
  x0=$((bx - left > mx ? bx - left : mx))
  y0=$((by - top > my ? by - top : my))
  x1=$((bx + bw + right < mx + mw ? bx + bw + right : mx + mw))
  y1=$((by + bh + bottom < my + mh ? by + bh + bottom : my + mh))
  for i in 1 2 3; do
    timeout "$patience" xdotool windowmove --sync "$box" $((bx + 60 * i)) $((by + 60 * i))
  done
  shot "box_moved_$1"
  # What the box no longer covers: left of its frame now.
  read -r fx _ < <(client_geometry "$box")
  fx=$((fx - left))
  ((x1 > fx)) && x1=$fx
  if ((x1 - x0 < 20 || y1 - y0 < 20)); then
    fail "the box did not move off its place over the game window ($x0,$y0)-($x1,$y1)"
  else
    verdict "the box's old place ($x0,$y0)-($x1,$y1) is drawn black again" \
      "the box's old place ($x0,$y0)-($x1,$y1) is not black (shot box_moved_$1)" \
      wait_for "$patience" eval "[ \"\$(brightest $main $((x0 - mx)) $((y0 - my)) $((x1 - x0)) $((y1 - y0)))\" = 0 ]"
  fi
}

# The game window moved while the "Cannot connect" box is up stays where it
# was moved once the box is answered and the solo world is up.
moved_window_stays() {
  local g box main before moved now status
  game_at_box g box main || return
  before=$(position "$main")
  timeout "$patience" xdotool windowmove --sync "$main" 20 40
  moved=$(position "$main")
  verdict "the game window moved from $before to $moved" "the game window did not move from $before" \
    test "$moved" != "$before"
  title_spy "$main" "$work/titles"
  key_to "$box" Return
  if world_up "$main" "$work/titles"; then
    now=$(position "$main")
    verdict "the game window stays at $moved in the world" \
      "the game window went from $moved to $now in the world (placed at $before)" test "$now" = "$moved"
  else
    fail "the game window never showed the world ($(game_state "$g"))"
  fi
  kill -TERM "$g"
  wait_job "$g" "$patience"
  status=$?
  verdict "ended, exit status 0" "$(status_text $status)" test "$status" = 0
}

# The check's test server in the game's network, on the game's port, in
# mode $1 (play, jam); its lines go to $work/server.log. Waits for the word
# $2 (listening).
server_up() {
  spawn - "$work/server.log" "$server" "$1" 9000
  wait_for "$patience" server_said "${2:-listening}"
}
server_said() { grep -qx "$1" "$work/server.log"; }
# What the game said to the server in the game, on one line.
said_lines() { sed -n '/^say\|^save\|^logout\|^closed/p' "$work/server.log" | paste -sd' '; }
# One save, then the logout, and nothing of the kind else.
saved_once() { [ "$(sed -n '/^save\|^logout/p' "$work/server.log" | paste -sd' ')" = "save logout" ]; }

# online VARIABLE: logs in to the test server as "Nobody" and waits for the
# world to be shown; sets VARIABLE to the game's process id.
online() {
  # shellcheck disable=SC2034  # set through the name by start_game
  local -n online_game=$1
  local main
  server_up play || {
    fail "the test server did not start"
    return 1
  }
  start_game online_game "$build/assets" Nobody || return 1
  # The world is asked for, then the game's own title shows it loaded.
  if ! wait_for "$patience" server_said "in world" || ! wait_for "$patience" window_shown Veltmoor; then
    fail "the game never entered the world (server: $(paste -sd' ' "$work/server.log"))"
    return 1
  fi
  main=$(window_named Veltmoor)
  wait_for "$patience" window_drawn "$main" || fail "the game window shows nothing in the world"
  activate "$main"
}

# Online: typed letters reach the server in the order the keys went down,
# keypad + jumps without typing, and a close by the window manager saves
# once, then logs out.
play_online_close() {
  local g
  online g || return
  # Released in the other order: "th" all the same.
  xdotool type --delay 30 "say "
  xdotool keydown t keydown h keyup h keyup t key Return
  wait_for "$patience" server_said "say.*"
  verdict "typed \"say th\" says 'th' to the server" "the server heard: $(said_lines)" \
    server_said "say th"
  # The keys reach the game in order: the next line shows what + typed.
  xdotool key KP_Add
  xdotool type --delay 30 "say x"
  xdotool key Return
  wait_for "$patience" server_said "say.*x"
  verdict "keypad + types nothing (the next line says 'x')" "the server heard: $(said_lines)" \
    test "$(grep -c '^say' "$work/server.log")" = 2 -a "$(grep '^say' "$work/server.log" | tail -1)" = "say x"
  shot online_town
  key_to "$(window_named Veltmoor)" alt+F4
  ends_saved_once "$g" "closed," "one close gives one save, then the logout" ""
}

# The game $1, asked to end online, exits 0 ($2: that verdict) after one save
# and the logout ($3: that verdict); $4 goes before what a failure shows.
ends_saved_once() {
  local status
  wait_job "$1" "$patience"
  status=$?
  verdict "$2 exit status 0" "$4$(status_text $status)" test "$status" = 0
  wait_for "$patience" server_said closed
  verdict "$3" "$4the server heard: $(said_lines)" saved_once
}

# Online: a termination request or a hangup ($1: TERM, HUP) in the game
# saves, then logs out, and the game exits 0.
play_online_signal() {
  local g
  online g || return
  kill "-$1" "$g"
  ends_saved_once "$g" "SIG$1:" "SIG$1 saves, then logs out" "SIG$1: "
}

# A hangup at the login dialog ends the game with status 0.
hangup_at_login() {
  local g status
  launch g "$build/assets" || return
  kill -HUP "$g"
  wait_job "$g" "$patience"
  status=$?
  verdict "SIGHUP at the login dialog: exit status 0" "SIGHUP at the login dialog: $(status_text $status)" \
    test "$status" = 0
}

# The game's connect is under way: the server's own last connect and the
# game's wait for an answer.
connect_pending() { [ "$(ss -Htn state syn-sent dst 127.0.0.1:9000 | wc -l)" -ge 2 ]; }

# A connect nobody answers ($1: close, TERM, none): 3 s into it a close by
# the window manager or a termination request ends the game with status 0
# within a second of the request (at this run's pace); with none the game
# gives up within its 30 s bound (and 5 s at this run's pace for the box),
# shows the "Cannot connect" box and goes on solo.
jammed_connect() {
  local end=$1 g status from now took bound
  server_up jam jammed || {
    fail "the jamming test server did not start ($(paste -sd' ' "$work/server.log"))"
    return
  }
  start_game g "$build/assets" Nobody || return
  if ! wait_for "$patience" connect_pending; then
    fail "the game's connect never began ($(game_state "$g"))"
    return
  fi
  now_us from
  if [ "$end" = none ]; then
    bound=$((30000 + $(in_time 5000)))
    if wait_for "$((bound / 1000)).$((bound % 1000 / 100))" window_shown "Veltmoor Player Client"; then
      now_us now
      pass "the connect gave up after $(((now - from) / 1000000)) s with the \"Cannot connect\" box"
      key_to "$(window_named "Veltmoor Player Client")" Return
    else
      now_us now
      fail "no \"Cannot connect\" box $(((now - from) / 1000000)) s into the connect ($(game_state "$g"))"
    fi
    kill -TERM "$g"
    wait_job "$g" "$patience"
    return
  fi
  # The scene itself: 3 s in, the kernel is retrying the connect.
  sleep 3
  if [ "$end" = close ]; then
    activate "$(window_named Veltmoor)"
    now_us from
    xdotool key alt+F4
  else
    now_us from
    kill "-$end" "$g"
  fi
  wait_job "$g" "$patience"
  status=$?
  now_us now
  took=$(((now - from) / 1000))
  bound=$(in_time 1000)
  verdict "a $end 3 s into the connect ends the game in $took ms (bound $bound ms), exit status 0" \
    "a $end 3 s into the connect: $(status_text $status) after $took ms (bound $bound ms)" \
    test "$status" = 0 -a "$took" -le "$bound"
}

game_or_box_gone() { ! job_running "$1" || window_gone "Veltmoor Player Client"; }

# A close of the game window while the "Cannot connect" box is up ends the
# run (at once, or when the box is answered); the solo world never opens.
close_during_box() {
  local g main box x y w h left right top bottom after status
  game_at_box g box main || return
  wait_for "$patience" framed "$main"
  # The close button at the right end of the game window's title bar.
  read -r x y w h < <(client_geometry "$main")
  read -r left right top bottom < <(frame_extents "$main")
  xdotool mousemove $((x + w + right - 11)) $((y - top + 9))
  shot close_during_box
  xdotool click 1
  wait_for "$patience" game_or_box_gone "$g"
  after="the box is gone"
  if job_running "$g" && window_shown "Veltmoor Player Client"; then
    after="the box was still up and answered"
    key_to "$box" Return
  fi
  wait_job "$g" "$patience"
  status=$?
  verdict "the run ends, exit status 0" \
    "$(status_text $status) after the close ($after; the game window is \"$(xdotool getwindowname "$main" 2>/dev/null)\")" \
    test "$status" = 0
}

# Started in a folder without the game's files: the game window says it is
# entering the world, a box and standard error say what was looked for
# where, and the exit status is 1.
start_without_files() {
  local g status
  mkdir -p "$work/empty"
  start_game g "$work/empty" solo || return
  # The box is then the only "Veltmoor".
  if wait_for "$patience" window_shown "Entering World..."; then
    pass "the game window says \"Entering World...\""
    check_in_front "Veltmoor" "$g" && shot "no_files"
    xdotool key Return
  else
    fail "the game window never says \"Entering World...\" ($(game_state "$g"))"
  fi
  wait_job "$g" "$patience"
  status=$?
  verdict "exit status 1" "$(status_text $status)" test "$status" = 1
  verdict "standard error says $(grep 'Veltmoor:' "$work/game.log" | head -1)" \
    "standard error does not name the archive and the folder" \
    grep -q "veltmoor.vxe\" in the folder $work/empty" "$work/game.log"
}

# minimised_in_fresh_games LOGINS BOXES: the login dialog minimised in
# LOGINS fresh games, and the "Cannot connect" box in BOXES, comes back with
# the game running on each time; each game then ends with status 0 when it
# is asked to. A failing game is named; the rest pass as one.
minimised_in_fresh_games() {
  local what count title i g window main why status failed
  for what in "login dialog" "\"Cannot connect\" box"; do
    count=$1
    shift
    failed=0
    for ((i = 1; i <= count; i++)); do
      if [ "$what" = "login dialog" ]; then
        launch g "$build/assets" || {
          failed=$((failed + 1))
          continue
        }
        window=$(window_named "Veltmoor Sever Login")
      elif ! game_at_box g window main; then
        failed=$((failed + 1))
        continue
      fi
      why=""
      minimise_back "$window" "$g" why || why="minimised: $why"
      kill -TERM "$g" 2>/dev/null
      wait_job "$g" "$patience"
      status=$?
      if [ -n "$why" ] || [ "$status" != 0 ]; then
        fail "game $i of $count, the $what ${why:-came back}; asked to end: $(status_text $status)"
        failed=$((failed + 1))
      fi
    done
    ((failed == 0)) && pass "the $what minimised in $count fresh games came back each time, and each ended with exit status 0"
  done
}

# Text $1 matches pattern $2.
# shellcheck disable=SC2053  # a pattern on purpose
matches() { [[ $1 == $2 ]]; }

# A display number nobody serves: no server of this network has one, and no
# socket file of the machine's names it.
unserved_display() {
  local n=100
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo ":$n"
}

# Started without a display, or with one that nobody serves: standard error
# says why and the exit status is 1, rather than a window nobody can see.
start_without_display() {
  local said how want g status
  for how in unset unserved; do
    if [ "$how" = unset ]; then
      spawn g "$work/game.log" env -C "$build/assets" -u DISPLAY -u SDL_VIDEODRIVER "$game"
      want="Veltmoor: cannot open a window: no display (is DISPLAY set?)"
    else
      spawn g "$work/game.log" env -C "$build/assets" -u SDL_VIDEODRIVER DISPLAY="$(unserved_display)" "$game"
      want="Veltmoor: cannot open a window: *"
    fi
    wait_job "$g" "$patience"
    status=$?
    verdict "DISPLAY $how: exit status 1" "DISPLAY $how: $(status_text $status)" test "$status" = 1
    said=$(grep -m1 'Veltmoor:' "$work/game.log")
    verdict "DISPLAY $how: standard error says $said" \
      "DISPLAY $how: standard error says \"${said:-no line of the game}\"" matches "$said" "$want"
  done
}

# scene LABEL SIZE openbox|bare FUNCTION [ARGUMENT...]: runs the function on
# a desktop of its own (Xvfb at SIZE, with openbox or bare), then ends all it
# started; SIZE "-" runs it with no desktop at all.
scene() {
  local label=$1 size=$2 wm=$3
  shift 3
  scene_label=$label
  echo "$label"
  if [ "$size" = - ]; then
    "$@"
  elif desktop_up "$work" "$size" "$wm" -nolisten unix -nolock; then
    "$@"
    if [ "$wm" = openbox ] && ! wm_running; then
      fail "openbox ended on the way ($(grep -v 'menu file' "$work/openbox.log" | tail -2 | paste -sd' '))"
    fi
  else
    fail "no X server ($(tail -1 "$work/xvfb.log"))"
  fi
  desktop_down
}

desktop_up "$work" 800x600 bare -nolisten unix -nolock ||
  skip "no X server could be started (Xvfb: $(tail -1 "$work/xvfb.log"))"
desktop_down
: >"$work/results"
for size in 800x600 1024x768 1280x1024; do scene "openbox $size" "$size" openbox play_with_wm "$size"; done
scene "no window manager 800x600" 800x600 bare play_without_wm
scene "box moved off, openbox" 800x600 openbox repaint_before_first_frame openbox
scene "box moved off, no window manager" 800x600 bare repaint_before_first_frame bare
scene "game window moved during the box, openbox" 800x600 openbox moved_window_stays
scene "game window moved during the box, no window manager" 800x600 bare moved_window_stays
scene online 800x600 openbox play_online_close
scene "online, terminated" 800x600 openbox play_online_signal TERM
scene "online, hung up" 800x600 openbox play_online_signal HUP
scene "hung up at the login dialog" 800x600 openbox hangup_at_login
scene "jammed connect, closed" 800x600 openbox jammed_connect close
scene "jammed connect, terminated" 800x600 bare jammed_connect TERM
scene "jammed connect, given up" 800x600 openbox jammed_connect none
scene "close during a box" 800x600 openbox close_during_box
scene "no files" 800x600 openbox start_without_files
scene "minimised in fresh games, openbox" 800x600 openbox minimised_in_fresh_games 100 20
scene "no display" - - start_without_display

checks=$(wc -l <"$work/results")
failures=$(grep -c '^FAILED' "$work/results")
echo "desktop check: screenshots in $shots"
if ((failures > 0)); then
  # Again at the end, where the last screen shows them: the first 20.
  echo "desktop check FAILED ($failures of $checks checks):"
  sed -n 's/^FAILED /  /p' "$work/results" | head -n 20
  ((failures <= 20)) || echo "  ... and $((failures - 20)) more, above"
  exit 1
fi
echo "desktop check passed ($checks checks)"
