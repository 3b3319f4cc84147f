# shellcheck shell=bash
# Shared by the test scripts: what a script started, and only that, waited
# for and ended, and a step run so that an interrupt reaches it. A script
# knows what it started by the process ids it holds and the process groups
# and sessions it made; it never looks for processes by their command lines.
# Sourced, not run.

# proc_id ID: true when ID can name a process group or session a script
# made: a process number above 1. An empty value, 0 or 1 would widen a kill
# to the caller's own group or to every process; it is refused with a line.
proc_id() {
  [[ $1 =~ ^[1-9][0-9]{0,9}$ ]] && (($1 > 1)) && return 0
  echo "processes: \"$1\" names no process group or session of this script" >&2
  return 1
}

# procs_in -g|-s ID: lists the processes of the process group (-g) or the
# session (-s) that still run, "PID COMMAND" a line; fails when there is
# none. An ended process its parent has not collected yet (a zombie, which
# the system's first process collects in its own time) is not listed.
procs_live=R,S,D,T,t,W,K,P,I
procs_in() {
  pgrep -a -r "$procs_live" "$1" "$2"
}

# procs_gone -g|-s SECONDS ID...: waits until none of the process groups
# (-g) or sessions (-s) has a process left, SECONDS at most by the clock;
# fails if one still has.
procs_gone() {
  local by=$1 until=$((${EPOCHREALTIME//[.,]/} + $2 * 1000000)) id
  shift 2
  for id; do
    proc_id "$id" || return 2
    # pgrep itself, not procs_in: a trap that runs while a function called
    # with its output sent to /dev/null is under way would write there too.
    while pgrep -r "$procs_live" "$by" "$id" >/dev/null; do
      ((${EPOCHREALTIME//[.,]/} < until)) || return 1
      sleep 0.1
    done
  done
}

# procs_end -g|-s GRACE ID...: what of the process groups or sessions still
# runs has GRACE seconds to end by itself; what is left then is listed in
# $procs_left (a line "    left running, now ended: PID COMMAND" each),
# killed and waited for (gone once reaped, at once on a quiet machine; 60 s
# at most).
procs_end() {
  local by=$1 grace=$2 id listed gone=0
  shift 2
  procs_left=
  procs_gone "$by" "$grace" "$@" || gone=$?
  ((gone == 1)) || return "$gone"
  for id; do
    listed=$(procs_in "$by" "$id" | sed 's/^/    left running, now ended: /')
    [ -z "$listed" ] || procs_left+=$listed$'\n'
    pkill -KILL "$by" "$id" || :
  done
  procs_gone "$by" 60 "$@"
}

# in_own_session VARIABLE COMMAND...: starts the command in the background,
# in a session (and process group) of its own whose number is its process id,
# and sets VARIABLE to it. Nothing it starts can leave that session short of
# making one of its own, so the session holds whatever of it is left. It
# takes interrupts, and reads no terminal: standard input is empty.
in_own_session() {
  local -n started=$1
  # Without job control the shell's background jobs stay in its group, so
  # setsid need not fork: the session's number is the job's own. Such jobs
  # begin with interrupts ignored; env gives them back.
  set +m
  setsid env --default-signal=INT,QUIT "${@:2}" </dev/null &
  # shellcheck disable=SC2034  # read by the caller through the name
  started=$!
}

# on_signals FUNCTION: from now on an interrupt, termination or hangup that
# reaches this script runs FUNCTION with the signal's name (INT, TERM, HUP).
on_signals() {
  local signal
  for signal in INT TERM HUP; do
    # shellcheck disable=SC2064  # the names, now
    trap "$1 $signal" "$signal"
  done
}

# signal_status SIGNAL: the exit status of a script ended by the signal.
signal_status() {
  case $1 in
    INT) echo 130 ;;
    HUP) echo 129 ;;
    *) echo 143 ;;
  esac
}

# job_wait PID: waits for the job to end and returns its status. A signal
# this script takes ends a wait early, with the job still running: it is
# waited for again.
job_wait() {
  local status=0
  wait "$1" || status=$?
  while jobs -rp | grep -qx "$1"; do
    status=0
    wait "$1" || status=$?
  done
  return "$status"
}

# What run_step uses: the script's name for its lines, how long what a step
# left has to end by itself, the step under way (its session), and the
# first interrupt, termination or hangup that came.
step_script=${step_script:-$(basename "$0")}
step_grace=${step_grace:-5}
step_session=
step_signal=

# step_catch SIGNAL: passes the signal on to the step under way, as a
# terminal passes a Ctrl-C on to its foreground group; the first one
# decides how the script ends.
step_catch() {
  [ -n "$step_signal" ] || step_signal=$1
  [ -n "$step_session" ] || return 0
  # A step just started may not have made its session yet.
  kill -s "$1" -- "-$step_session" 2>/dev/null || kill -s "$1" "$step_session" 2>/dev/null
}

# steps_take_signals: from now on an interrupt, termination or hangup that
# reaches this script, sent to its group or to it alone, goes to the step
# under way; run_step then ends the script once that step has ended.
steps_take_signals() { on_signals step_catch; }

# run_step NAME COMMAND...: runs one step of the script in a session of its
# own and waits for it. Once the step has ended, what it left in its session
# has the grace to end, then is killed and listed. Ends the script, with a
# last line naming the step, when the step failed or left processes running
# (status 1), or when an interrupt, termination or hangup came (status 130,
# 143 or 129, once the step has ended what it started).
run_step() {
  local name=$1 session status
  shift
  if [ -n "$step_signal" ]; then
    echo "$step_script: $step_signal before $name"
    exit "$(signal_status "$step_signal")"
  fi
  in_own_session session "$@"
  step_session=$session
  # One that came as the step was being started is passed on now.
  [ -z "$step_signal" ] || step_catch "$step_signal"
  status=0
  job_wait "$session" || status=$?
  step_session=
  procs_end -s "$step_grace" "$session" || :
  printf %s "$procs_left"
  if [ -n "$step_signal" ]; then
    echo "$step_script: $name interrupted by $step_signal"
    exit "$(signal_status "$step_signal")"
  fi
  if ((status != 0)); then
    echo "$step_script: $name FAILED (status $status)"
    exit "$status"
  fi
  if [ -n "$procs_left" ]; then
    echo "$step_script: $name FAILED (it left processes running)"
    exit 1
  fi
}
