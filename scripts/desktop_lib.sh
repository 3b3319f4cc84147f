# shellcheck shell=bash
# Shared by the desktop scripts (desktop_check.sh, session_cycles.sh): a
# process group of their own, an X server on a display number it picks
# itself, a window manager, windows found by title, and the processes a
# script starts and stops. Sourced, not run.
#
# A script that sources this runs in a process group that holds only what
# it starts: a step of test.sh leads a session of its own, and a script
# started otherwise runs itself again through run_in_own_group. On its way
# out it ends what of that group still runs (own_group_end), and nothing
# else.

source "$(dirname "${BASH_SOURCE[0]}")/processes.sh" || exit 1

# in_own_group: true in a script whose process group holds only what it
# starts: it leads its own session, or run_in_own_group started it.
in_own_group() {
  job_stat "$$" || return 1
  [ "$job_session" = "$$" ] || { [ "${VXE_IN_OWN_GROUP:-}" = 1 ] && [ "$job_group" = "$$" ]; }
}

# run_in_own_group COMMAND...: runs the command (the script again) in a
# process group of its own and exits with its status: in place where this
# script leads its own session, else as a job in a group of its own. An
# interrupt, termination or hangup that reaches this script is then passed
# on to that group, which says so and ends; then this script ends by the
# signal.
run_in_own_group() {
  local copy ended status=0
  if job_stat "$$" && [ "$job_session" = "$$" ]; then
    exec "$@"
  fi
  catch_signals return
  job_start copy group env VXE_IN_OWN_GROUP=1 "$@"
  job_wait ended "$copy" || status=$?
  jobs_end "${signals_caught[0]:-TERM}" 5 "$copy"
  signals_exit
  exit "$status"
}

# own_group_end: ends what of this script's process group still runs but
# the script itself: a termination request, 5 s to end, then a kill; its
# jobs are collected, quietly.
own_group_end() {
  procs_kill TERM -g "$$"
  procs_end -g 5 "$$" || :
  wait 2>/dev/null || :
}

# own_group_exit: the way out of a desktop script (exit_trap): what of its
# group still runs is ended, then its work folder removed.
own_group_exit() {
  own_group_end
  # shellcheck disable=SC2154  # the script's, set by vxe_temp_folder
  rm -rf "$work"
}

# The bound, in seconds, of every wait for something to appear or to
# happen (an X server, a window, a letter, the world, a game's end): ten
# times what the slowest of them (the game's start to its login dialog, or
# a desktop's start) takes here on a busy machine, a few seconds. Each wait
# returns as soon as its condition holds, so only a fault meets the bound.
patience=60

# not COMMAND...: the command fails.
not() { ! "$@"; }

# wait_then_hold SECONDS HOLD COMMAND...: waits up to SECONDS for the
# command to succeed, then requires it to go on succeeding for HOLD seconds:
# for what must stay so.
wait_then_hold() {
  local status=0
  wait_for "$1" "${@:3}" || return 1
  wait_for "$2" not "${@:3}" || status=$?
  ((status == 1))
}

# spawn VARIABLE LOG COMMAND...: starts the command in the background, its
# output to LOG, and sets VARIABLE to its process id (VARIABLE "-": none).
# LOG is emptied before spawn returns: the job's own redirect empties it
# only once the job runs, which on a busy machine can be after the caller
# has read the last job's lines there as this one's.
spawn() {
  : >"$2"
  "${@:3}" >>"$2" 2>&1 &
  [ "$1" = - ] && return 0
  local -n spawned=$1
  # shellcheck disable=SC2034  # read by the caller through the name
  spawned=$!
}

# The job still runs.
job_running() { ! job_gone "$1"; }

# stop_job PID [SIGNAL]: stops the job if it still runs (SIGNAL, by
# default TERM) and collects it; one that has not ended within the
# patience is killed.
stop_job() {
  local ended
  job_gone "$1" || kill "-${2:-TERM}" "$1" 2>/dev/null
  job_wait -t "$patience" ended "$1" || :
  [ -n "$ended" ] && return 0
  kill -KILL "$1" 2>/dev/null
  job_collect "$1"
}

# wait_job PID SECONDS: waits up to SECONDS for the job to end and returns
# its exit status; one still running then is stopped and gives 124.
wait_job() {
  local ended status=0
  job_wait -t "$2" ended "$1" || status=$?
  [ -z "$ended" ] || return "$status"
  stop_job "$1" KILL
  return 124
}

# desktop_up DIR SIZE openbox|bare [Xvfb option...]: starts Xvfb at SIZE
# (WIDTHxHEIGHT) on a display number it picks itself, exports DISPLAY, and
# with "openbox" starts openbox on it. Logs go to DIR/xvfb.log and
# DIR/openbox.log. Fails when either does not come up. The server does not
# reset when its last client leaves: a client coming during a reset would
# find no display.
desktop_up() {
  local dir=$1 size=$2 wm=$3 xvfb
  shift 3
  : >"$dir/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "$@" \
    3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  xvfb=$!
  # Xvfb writes its number once it takes connections.
  wait_for "$patience" eval "[ -s '$dir/display' ] || ! job_running $xvfb" || return 1
  [ -s "$dir/display" ] || return 1
  DISPLAY=":$(head -n1 "$dir/display")"
  export DISPLAY
  [ "$wm" = openbox ] || return 0
  spawn - "$dir/openbox.log" openbox
  wait_for "$patience" wm_running
}

# Ends the desktop and whatever else this shell started that still runs.
desktop_down() {
  own_group_end
  unset DISPLAY
}

# A window manager runs: the window the root names as its own exists.
# (The root keeps the name after the manager has gone.)
wm_running() {
  local id
  id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*')
  [ -n "$id" ] && xprop -id "$id" _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1
}

# The X server answers.
x_answers() { xdotool getmouselocation >/dev/null 2>&1; }

# The shown window with this exact title, or nothing.
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
window_shown() { [ -n "$(window_named "$1")" ]; }
window_gone() { [ -z "$(window_named "$1")" ]; }

# title_spy WINDOW LOG: writes every title the window has from now on to
# LOG, as xprop shows it.
title_spy() { spawn - "$2" xprop -spy -id "$1" _NET_WM_NAME; }

# The titles in the log $1, one a line.
titles() { sed -n 's/^_NET_WM_NAME[^=]*= "\(.*\)"$/\1/p' "$1"; }

# The title log $1 shows the world loaded: "Entering World...", then the
# game's own title.
world_entered() { titles "$1" | sed -n '/^Entering World\.\.\.$/,$p' | grep -qx Veltmoor; }

# The game window titled "Veltmoor" is shown with a picture in it: a frame
# of the world has been drawn (before the first, it is black).
world_shown() {
  local main
  main=$(window_named Veltmoor)
  [ -n "$main" ] && window_drawn "$main"
}

# The window activated by the window manager, or focused where there is none.
activate() {
  timeout "$patience" xdotool windowactivate --sync "$1" >/dev/null 2>&1 ||
    timeout "$patience" xdotool windowfocus --sync "$1" 2>/dev/null
}

# key_to WINDOW KEY...: the keys to the window, activated first.
key_to() {
  activate "$1"
  xdotool key --delay 30 "${@:2}"
}

# window_info WINDOW: xwininfo's account of the window; fails at once for
# no window, for which xwininfo would wait for a click on one.
window_info() { [ -n "$1" ] && xwininfo -id "$1"; }

# Client area of a window: x y width height.
client_geometry() {
  window_info "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /^ *Width/{w=$NF} /^ *Height/{h=$NF} END{print x, y, w, h}'
}

# The largest colour value in a rectangle (x y width height) of window $1,
# as the screen shows it there: 0 where it is all black. Read from the
# window alone, which is quicker than the whole screen.
brightest() {
  xwd -id "$1" -silent | convert xwd:- -crop "$4x$5+$2+$3" +repage -depth 8 -format '%[max]' info:
}

# Something is drawn in the window's client area.
window_drawn() {
  local w h
  read -r _ _ w h < <(client_geometry "$1")
  [ "$(brightest "$1" 0 0 "$w" "$h")" != 0 ]
}
