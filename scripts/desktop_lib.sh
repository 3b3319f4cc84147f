# shellcheck shell=bash
# Shared by the desktop scripts (desktop_check.sh, session_cycles.sh): a
# process group of their own, an X server on a display number it picks
# itself, a window manager, windows found by title, and the processes a
# script starts and stops. Sourced, not run.
#
# A script that sources this runs itself again through run_in_own_group; the
# copy in its own group calls own_group_cleanup on its way out, which ends
# what of that group still runs and nothing else.

source "$(dirname "${BASH_SOURCE[0]}")/processes.sh" || exit 1

# run_in_own_group WHO COMMAND...: runs the command in a process group of
# its own and returns its status. An interrupt, termination or hangup given
# to this shell is passed on to that whole group, as the same signal, with
# a line from WHO saying so. (Said here: the copy in the group may be in the
# middle of a check whose output goes nowhere.)
run_in_own_group() {
  local status=0
  own_group_who=$1
  shift
  set -m
  "$@" &
  own_group_leader=$!
  set +m
  on_signals own_group_pass_on
  job_wait "$own_group_leader" || status=$?
  trap - INT TERM HUP
  return "$status"
}
own_group_pass_on() {
  echo "$own_group_who: $1, ending what it started"
  kill -s "$1" -- "-$own_group_leader" 2>/dev/null
}

# True in the copy that run_in_own_group started: the shell leads its group.
leads_own_group() {
  local stat
  read -ra stat <"/proc/$$/stat" 2>/dev/null || return 1
  [ "${stat[4]}" = "$$" ]
}

# own_group_ends_on_signals: in the copy that run_in_own_group started, an
# interrupt, termination or hangup ends the script with 130, 143 or 129;
# own_group_cleanup then ends what it started.
own_group_ends_on_signals() { on_signals own_group_exit; }
own_group_exit() { exit "$(signal_status "$1")"; }

# Ends what of this script's own process group still runs: its members alone
# get the signal, and the group's number is this shell's own while it runs.
# Its own jobs are waited for; one that ignores the request is killed.
own_group_cleanup() {
  trap '' TERM
  leads_own_group && kill -TERM -- "-$$" 2>/dev/null
  wait_for 50 no_jobs_running
  stop_jobs KILL
}

# The bound, in tenths of a second, of every wait for something to appear or
# to happen (an X server, a window, a letter, the world, a game's end): ten
# times what the slowest of them (the game's start to its login dialog, or a
# desktop's start) takes here on a busy machine, a few seconds. Each wait
# returns as soon as its condition holds, so only a fault meets the bound;
# patience_s is the same in seconds.
patience=600
patience_s=$((patience / 10))

# Microseconds since the epoch.
now_us() { echo "${EPOCHREALTIME//[.,]/}"; }

# Waits up to $1 tenths of a second for the command to succeed.
wait_for() {
  local deadline=$(($(now_us) + $1 * 100000))
  shift
  while :; do
    "$@" >/dev/null 2>&1 && return 0
    (($(now_us) < deadline)) || return 1
    sleep 0.1
  done
}

# Waits up to $1 tenths of a second for the command to succeed, then
# requires it to go on succeeding for $2 tenths: for what must stay so.
wait_then_hold() {
  local until
  wait_for "$1" "${@:3}" || return 1
  until=$(($(now_us) + $2 * 100000))
  while (($(now_us) < until)); do
    sleep 0.1
    "${@:3}" >/dev/null 2>&1 || return 1
  done
}

no_jobs_running() { [ -z "$(jobs -rp)" ]; }

# spawn VARIABLE LOG COMMAND...: starts the command in the background, its
# output to LOG, and sets VARIABLE to its process id (VARIABLE "-": none).
spawn() {
  "${@:3}" >"$2" 2>&1 &
  [ "$1" = - ] && return 0
  local -n spawned=$1
  # shellcheck disable=SC2034  # read by the caller through the name
  spawned=$!
}

# Still one of this shell's running jobs: its number is not yet free for
# another program.
job_running() { jobs -rp | grep -qx "$1"; }

# Stops the job with process id $1 if it still runs (signal $2, TERM) and
# collects it.
stop_job() {
  job_running "$1" && kill "-${2:-TERM}" "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

# Stops every job of this shell that still runs (signal $1, TERM).
stop_jobs() {
  local pid
  for pid in $(jobs -rp); do kill "-${1:-TERM}" "$pid" 2>/dev/null; done
  for pid in $(jobs -p); do wait "$pid" 2>/dev/null; done
}

# wait_job PID TENTHS: waits up to TENTHS tenths of a second for the job to
# end and returns its exit status; one still running then is stopped and
# gives 124.
wait_job() {
  wait_for "$2" eval "! job_running $1"
  if job_running "$1"; then
    stop_job "$1" KILL
    return 124
  fi
  wait "$1"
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
  stop_jobs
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
  timeout "$patience_s" xdotool windowactivate --sync "$1" >/dev/null 2>&1 ||
    timeout "$patience_s" xdotool windowfocus --sync "$1" 2>/dev/null
}

# key_to WINDOW KEY...: the keys to the window, activated first.
key_to() {
  activate "$1"
  xdotool key --delay 30 "${@:2}"
}

# Client area of a window: x y width height.
client_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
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
