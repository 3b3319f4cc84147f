# shellcheck shell=bash
# Shared by the test scripts: how a script starts a job apart, waits for
# it, and ends what it started, and only that, also when an interrupt,
# termination or hangup comes. A script knows what it started by the
# process ids it holds and the process groups and sessions it made; it
# never looks for processes by their command lines. Sourced, not run.
#
# A trap only records a signal (catch_signals). The code that waits
# (wait_for, job_wait) sees it: the wait returns early and the script
# passes the signal on to its jobs (jobs_stop) and ends by it
# (end_by_signal); or, in a script that chose so, the wait ends the script
# at once and the script's EXIT trap ends what it started. Nothing that
# runs on a signal can fail the script: a kill of what has just ended is
# let be, and a line that cannot be written (a closed terminal) is lost.
# Every wait goes by the clock (wait_for, in seconds).
#
# While the shell waits for a command it runs in the foreground (a
# command substitution too), an interrupt sent to the shell alone can be
# taken for the command's and dropped when the command ends normally. So
# the waits here run nothing in the foreground: they pause (pause) and
# read pgrep's output through a process substitution.
#
# Nor do they wait with the wait builtin for a process that may still run:
# on bash 5.1 a trapped signal that comes just as that process ends can
# leave the builtin blocked until some other child of the shell ends. A job
# is collected with wait only once /proc shows it has ended (job_wait,
# job_collect); a process substitution is left for the shell to collect.

# The scripts need bash 5.1 (SRANDOM, in the whole runs' seeds); an older
# one is told at once.
if ((BASH_VERSINFO[0] * 100 + BASH_VERSINFO[1] < 501)); then
  echo "${0##*/}: needs bash 5.1 or later, not $BASH_VERSION" >&2
  exit 2
fi

# ---- Lines and clocks

# say TEXT: writes TEXT and a newline to the script's output, and never
# fails: a terminal that is gone (EIO) or a pipe with no reader (SIGPIPE,
# ignored for this write alone) only loses the line.
say() {
  trap '' PIPE
  { printf '%s\n' "$1"; } 2>/dev/null || :
  trap - PIPE
}

# pause SECONDS: waits that long, or a little longer; a trapped signal
# that comes meanwhile is recorded and acted on once the pause is over.
# From bash 5.2 a read's timeout on a pipe whose both ends this shell
# holds, which needs no process of its own. Bash 5.1 can miss that timeout
# and wait for ever, so there the read waits for the end of a pipe whose
# only writer is a sleep, which costs a process each time (and no wait
# builtin, see the top).
if ((BASH_VERSINFO[0] * 100 + BASH_VERSINFO[1] >= 502)); then
  exec {procs_pause}<> <(:)
  pause() {
    read -rt "$1" -u "$procs_pause" _ || :
  }
else
  pause() {
    local pause_pipe
    exec {pause_pipe}< <(exec sleep "$1")
    read -r -u "$pause_pipe" _ || :
    exec {pause_pipe}<&-
  }
fi

# seconds_us VARIABLE SECONDS: sets VARIABLE to SECONDS (a whole or decimal
# number, "1.5") in microseconds.
seconds_us() {
  local -n seconds_us_of=$1
  local whole=${2%%.*} fraction=
  [[ $2 != *.* ]] || fraction=${2#*.}
  fraction=${fraction}000000
  # shellcheck disable=SC2034  # the caller's variable, by its name
  seconds_us_of=$((10#${whole:-0} * 1000000 + 10#${fraction:0:6}))
}

# now_us VARIABLE: sets VARIABLE to the clock's time in microseconds.
now_us() {
  local -n now_us_of=$1
  # shellcheck disable=SC2034  # the caller's variable, by its name
  now_us_of=${EPOCHREALTIME//[.,]/}
}

# seconds_left VARIABLE UNTIL: sets VARIABLE to the seconds from now until
# the clock's time UNTIL (microseconds), "S.UUUUUU", 0 once it has passed.
seconds_left() {
  local -n seconds_left_of=$1
  local now
  now_us now
  now=$(($2 - now))
  ((now > 0)) || now=0
  # shellcheck disable=SC2034  # the caller's variable, by its name
  printf -v seconds_left_of '%d.%06d' $((now / 1000000)) $((now % 1000000))
}

# wait_for SECONDS COMMAND...: waits until the command succeeds (its output
# thrown away), SECONDS at most. Returns 0 once it has, 1 when the time has
# passed, 2 when a signal came meanwhile (signal_came).
wait_for() { wait_clocked signals "$@"; }

# wait_surely SECONDS COMMAND...: as wait_for, but a signal does not cut
# the wait short: for what must be over before the script goes on (killed
# processes gone before their folder is removed, a killed job collected).
wait_surely() { wait_clocked surely "$@"; }

# wait_clocked signals|surely SECONDS COMMAND...: what the two share.
wait_clocked() {
  local by=$1 until now
  seconds_us until "$2"
  now_us now
  until=$((until + now))
  shift 2
  until "$@" >/dev/null 2>&1; do
    if [ "$by" = signals ] && signal_came; then
      signal_acts
      return 2
    fi
    now_us now
    ((now < until)) || return 1
    pause 0.1
  done
}

# ---- Signals

# Every interrupt, termination or hangup that reached the script, in the
# order they came; how many of them the script has acted on already; what a
# wait does when one more came (return, or end the script); and the line
# that says so when the script ends by one.
signals_caught=()
signals_seen=0
signals_then="return"
signals_who=
signals_doing=
signals_ending=
signals_cleaning=

# catch_signals return|end [WHO DOING]: from now on an interrupt,
# termination or hangup that reaches the script is only recorded. With
# "return" a wait then returns early, and the script acts. With "end", the
# wait ends the script by the signal, saying "WHO: SIGNAL, DOING"; the
# script's EXIT trap ends what it started and, last, calls signals_exit.
catch_signals() {
  signals_then=$1
  signals_who=${2:-}
  signals_doing=${3:-}
  trap 'signals_caught+=(INT)' INT
  trap 'signals_caught+=(TERM)' TERM
  trap 'signals_caught+=(HUP)' HUP
}

# signal_came: true when a signal came that the script has not acted on.
signal_came() { ((${#signals_caught[@]} > signals_seen)); }

# signal_acts: what a wait does when a signal came: with "end", ends the
# script by it (once, and never from the waits of its EXIT trap, however
# the script was ending: exit_trap); else nothing, and the wait returns.
signal_acts() {
  [ "$signals_then" = end ] && [ -z "$signals_ending" ] && [ -z "$signals_cleaning" ] &&
    end_by_signal
  return 0
}

# signal_point: a place between the waits where a script may act on a
# signal that came, as a wait does.
signal_point() {
  ! signal_came || signal_acts
}

# signal_status VARIABLE: sets VARIABLE to the exit status of a script
# ended by the first signal that came: 130, 143 or 129.
signal_status() {
  local -n signal_status_of=$1
  # shellcheck disable=SC2034  # the caller's variable, by its name
  case ${signals_caught[0]:-} in
    INT) signal_status_of=130 ;;
    HUP) signal_status_of=129 ;;
    *) signal_status_of=143 ;;
  esac
}

# end_by_signal: ends the script by the first signal that came, with its
# line when the script has one (said once).
end_by_signal() {
  local status
  signals_seen=${#signals_caught[@]}
  if [ -z "$signals_ending" ] && [ -n "$signals_who" ]; then
    say "$signals_who: ${signals_caught[0]}, $signals_doing"
  fi
  signals_ending=1
  signal_status status
  exit "$status"
}

# signals_exit: last in the EXIT trap of a script that ends on a signal:
# when one came, the script ends by it.
signals_exit() {
  ((${#signals_caught[@]} == 0)) || end_by_signal
}

# exit_trap FUNCTION: sets the script's EXIT trap: the function ends what
# the script started and cleans up, whole, however the script is ending (an
# exit, a failure, a signal): no wait in it ends the script, and a signal
# that comes meanwhile only cuts a grace short (wait_for returns). Last,
# when a signal came, the script ends by it (signals_exit).
exit_trap() {
  # shellcheck disable=SC2064  # the function named now, run on the way out
  trap "signals_cleaning=1; $1; signals_exit" EXIT
}

# signal_number VARIABLE SIGNAL: sets VARIABLE to the signal's number, for
# /proc's masks.
signal_number() {
  local -n signal_number_of=$1
  # shellcheck disable=SC2034  # the caller's variable, by its name
  case $2 in
    HUP) signal_number_of=1 ;;
    INT) signal_number_of=2 ;;
    *) signal_number_of=15 ;;
  esac
}

# ---- Process groups and sessions

# proc_id ID: true when ID can name a process group or session a script
# made: a process number above 1. An empty value, 0 or 1 would widen a kill
# to the caller's own group or to every process; it is refused with a line.
proc_id() {
  [[ $1 =~ ^[1-9][0-9]{0,9}$ ]] && (($1 > 1)) && return 0
  echo "processes: \"$1\" names no process group or session of this script" >&2
  return 1
}

# procs_in -g|-s ID: sets procs_found to the processes of the process
# group (-g) or the session (-s) that still run, "PID COMMAND" a line, but
# this shell (and the subshell it may run in); fails (1) when there is
# none, and (2) when pgrep cannot tell. An ended process its parent has
# not collected yet (a zombie, which the system's first process collects
# in its own time) is not listed.
procs_live=R,S,D,T,t,W,K,P,I
procs_in() {
  local lines line sub
  procs_found=
  # pgrep's status is the substitution's last line: the substitution is
  # not waited for (see the top). pgrep never lists itself; the subshell
  # that runs it is left out by its number.
  # (The status kept apart: the subshell may run under set -e.)
  mapfile -t lines < <(
    status=0
    pgrep -a -r "$procs_live" "$1" "$2" || status=$?
    echo "pgrep $status"
  )
  sub=$!
  ((${#lines[@]} > 0)) && [[ ${lines[-1]} =~ ^pgrep\ [01]$ ]] || return 2
  unset 'lines[-1]'
  for line in "${lines[@]}"; do
    [[ -n $line && $line != "$$ "* && $line != "$BASHPID "* && $line != "$sub "* ]] || continue
    procs_found+=${procs_found:+$'\n'}$line
  done
  [ -n "$procs_found" ]
}

# procs_listed VARIABLE TEXT: adds to VARIABLE a line "TEXT PID COMMAND"
# for each process procs_in found.
procs_listed() {
  local -n procs_listed_to=$1
  local line
  while IFS= read -r line; do
    [ -z "$line" ] || procs_listed_to+=${procs_listed_to:+$'\n'}"$2 $line"
  done <<<"$procs_found"
}

# procs_none -g|-s ID...: none of the groups or sessions has a process left.
procs_none() {
  local by=$1 id status
  shift
  for id; do
    status=0
    procs_in "$by" "$id" || status=$?
    ((status == 1)) || return 1
  done
}

# procs_kill SIGNAL -g|-s ID...: sends the signal to what of the process
# groups or sessions still runs, never to this shell (a script may end what
# runs in its own group).
procs_kill() {
  local signal=$1 by=$2 id line
  shift 2
  for id; do
    proc_id "$id" || continue
    procs_in "$by" "$id" || continue
    while read -r line _; do
      kill -s "$signal" "$line" 2>/dev/null || :
    done <<<"$procs_found"
  done
}

# procs_gone -g|-s SECONDS ID...: waits until none of the process groups
# (-g) or sessions (-s) has a process left, SECONDS at most; fails if one
# still has (1, or 2 when a signal came meanwhile).
procs_gone() {
  local by=$1 seconds=$2 id
  shift 2
  for id; do proc_id "$id" || return 3; done
  wait_for "$seconds" procs_none "$by" "$@"
}

# procs_end -g|-s GRACE ID...: what of the process groups or sessions still
# runs has GRACE seconds to end by itself (a signal cuts that short); what
# is left then is listed in $procs_left (a line "    left running, now
# ended: PID COMMAND" each), killed and waited for (gone once reaped, at
# once on a quiet machine; 60 s at most, which no signal cuts short).
procs_end() {
  local by=$1 grace=$2 id gone=0
  shift 2
  procs_left=
  procs_gone "$by" "$grace" "$@" || gone=$?
  ((gone == 1 || gone == 2)) || return "$gone"
  for id; do
    procs_in "$by" "$id" || continue
    procs_listed procs_left "    left running, now ended:"
    procs_kill KILL "$by" "$id"
  done
  # Killed again while waited for: one may have started another between
  # the listing and the kill.
  wait_surely 60 procs_killed "$by" "$@" || :
}

# procs_killed -g|-s ID...: kills what of the groups or sessions still
# runs; true when nothing did.
procs_killed() {
  procs_none "$@" && return 0
  procs_kill KILL "$@"
  return 1
}

# say_left: says what jobs_stop killed and procs_end listed, if anything.
jobs_killed=
procs_left=
say_left() {
  [ -z "$jobs_killed" ] || say "$jobs_killed"
  [ -z "$procs_left" ] || say "$procs_left"
}

# ---- Jobs apart

# Each job started apart, by process id: "session" or "group".
declare -A job_kind

# job_start VARIABLE session|group COMMAND...: starts the command in the
# background and sets VARIABLE to its process id, which is also the number
# of the session (and process group) or the process group of its own that
# it leads. A session holds whatever the job starts, short of a session of
# its own; a group is made inside this script's session. The job takes
# interrupts and reads no terminal: standard input is empty. COMMAND may be
# a function of the script for a group, not for a session. A session takes
# every signal the script passes on, also where the script was started
# with hangups ignored (nohup); a group inherits what the script ignores.
job_start() {
  local -n job_started=$1
  case $2 in
    session)
      # Without job control the shell's background jobs stay in its group,
      # so setsid need not fork: the session's number is the job's own.
      # Such jobs begin with interrupts ignored; env gives them back, and
      # hangups and termination requests that the script's start ignored.
      set +m
      setsid env --default-signal=INT,QUIT,HUP,TERM "${@:3}" </dev/null &
      ;;
    group)
      # With job control a job leads a group of its own from its start,
      # and begins taking interrupts; inside it job control is off again.
      set -m
      "${@:3}" </dev/null &
      set +m
      ;;
    *)
      echo "processes: job_start: \"$2\" is neither session nor group" >&2
      return 2
      ;;
  esac
  job_started=$!
  job_kind[$job_started]=$2
}

# job_stat PID: sets job_state, job_parent, job_group and job_session from
# /proc; fails when the process is gone.
job_stat() {
  local stat fields
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  read -ra fields <<<"${stat##*") "}"
  job_state=${fields[0]} job_parent=${fields[1]} job_group=${fields[2]} job_session=${fields[3]}
}

# job_gone PID: the job, a child of this shell, has ended: its process is
# gone, ended, or (its number taken again) no child of this shell.
job_gone() {
  ! job_stat "$1" || [ "$job_parent" != "$$" ] || [ "$job_state" = Z ]
}

# job_ready PID SIGNAL: the job still runs, leads the session or group it
# was started in, and no longer ignores SIGNAL: passed on now, the signal
# reaches it.
job_ready() {
  local line mask bit
  ! job_gone "$1" || return 1
  case ${job_kind[$1]:-} in
    session) [ "$job_session" = "$1" ] || return 1 ;;
    *) [ "$job_group" = "$1" ] || return 1 ;;
  esac
  while IFS=$'\t' read -r line mask; do
    [ "$line" = SigIgn: ] && break
  done 2>/dev/null <"/proc/$1/status"
  signal_number bit "$2"
  ((((16#${mask:-0} >> (bit - 1)) & 1) == 0))
}

# job_ready_or_gone PID SIGNAL: what a signal passed on waits for.
job_ready_or_gone() { job_ready "$1" "$2" || job_gone "$1"; }

# one_job_gone PID...: one of the jobs has ended; sets job_ended to it.
job_ended=
one_job_gone() {
  local pid
  for pid; do
    job_gone "$pid" || continue
    job_ended=$pid
    return 0
  done
  return 1
}

# job_wait [-t SECONDS] VARIABLE PID...: waits for the first of the jobs to
# end, SECONDS at most when given; sets VARIABLE to it and returns its
# status. When the time passes first, VARIABLE is empty and the status 124;
# when a signal comes first (or came before and was not acted on),
# VARIABLE is empty and the status 130 (signal_came tells). When a signal
# came, act on it before judging the status: it may be the signal's.
job_wait() {
  local job_wait_bound=999999999 job_wait_status=0
  if [ "$1" = -t ]; then
    job_wait_bound=$2
    shift 2
  fi
  local -n job_wait_of=$1
  shift
  job_wait_of=
  if signal_came; then
    signal_acts
    return 130
  fi
  # By the clock, not by the shell's wait alone: a signal that comes just
  # before a wait does not end it.
  wait_for "$job_wait_bound" one_job_gone "$@" || job_wait_status=$?
  ((job_wait_status != 1)) || return 124
  ((job_wait_status != 2)) || return 130
  # The job that has ended, by its own number: the shell keeps the status
  # of a job it has collected already (one killed by a signal, say), where
  # a wait for any job would pass it over. Quietly: the caller tells how a
  # job ended.
  # shellcheck disable=SC2034  # the caller's variable, by its name
  job_wait_of=$job_ended
  wait "$job_ended" 2>/dev/null || job_wait_status=$?
  # The job has ended, so that wait gives its status at once. Should a
  # trapped signal end the wait first all the same, the status would be the
  # signal's (128 and its number): so the script acts on a signal that
  # came before it judges a status.
  signal_point
  return "$job_wait_status"
}

# How long a job that has been passed a signal has to end before its
# session or group is killed: ten times what the slowest (the whole runs,
# ending programs that only note the request, 7 s) takes on a busy
# machine.
stop_patience=${stop_patience:-60}

# jobs_stop SIGNAL PID...: passes the signal on to each job still running,
# to the process group it leads, as soon as that job can take it (as a
# terminal passes a Ctrl-C on to its foreground group), none held back by
# another; waits for the jobs to end, until stop_patience seconds after the
# call in all, or until one more signal comes; then kills the session or
# group of each job still running, lists it in $jobs_killed (a line
# "    still running after the SIGNAL, now killed: PID COMMAND" each), and
# collects it.
jobs_stop() {
  local signal=$1 pid ended by until left_s
  local -a jobs_pending=("$@")
  shift
  unset 'jobs_pending[0]'
  signals_seen=${#signals_caught[@]}
  # One deadline for the whole stop.
  seconds_us until "$stop_patience"
  now_us left_s
  until=$((until + left_s))
  wait_for "$stop_patience" jobs_passed "$signal" || :
  local left=("$@") at
  # One more signal cuts the wait short.
  while ((${#left[@]} > 0)); do
    seconds_left left_s "$until"
    job_wait -t "$left_s" ended "${left[@]}" || :
    [ -n "$ended" ] || break
    for at in "${!left[@]}"; do
      [ "${left[at]}" != "$ended" ] || unset "left[at]"
    done
  done
  jobs_killed=
  for pid in "${left[@]}"; do
    by=-g
    [ "${job_kind[$pid]:-}" != session ] || by=-s
    ! procs_in "$by" "$pid" || procs_listed jobs_killed "    still running after the $signal, now killed:"
    procs_kill KILL "$by" "$pid"
    job_collect "$pid"
  done
}

# jobs_passed SIGNAL: passes the signal on to each job of jobs_stop's
# jobs_pending that can take it now, and drops it, and each that has ended,
# from the list; true once the list is empty.
jobs_passed() {
  local at
  for at in "${!jobs_pending[@]}"; do
    if job_ready "${jobs_pending[at]}" "$1"; then
      kill -s "$1" -- "-${jobs_pending[at]}" 2>/dev/null || :
    elif ! job_gone "${jobs_pending[at]}"; then
      continue
    fi
    unset 'jobs_pending[at]'
  done
  ((${#jobs_pending[@]} == 0))
}

# job_collect PID: once the job has ended (by /proc; 60 s at most, which no
# signal cuts short), collects it, quietly.
job_collect() {
  wait_surely 60 job_gone "$1" || return 0
  wait "$1" 2>/dev/null || :
}

# jobs_end SIGNAL GRACE PID...: the whole stop of jobs: passes the signal
# on to those still running and waits for them (jobs_stop); then what is
# left in their sessions or groups has GRACE seconds to end, and is killed
# (procs_end); then says what was killed or left (say_left). Jobs that
# have ended already only have what they left ended.
jobs_end() {
  local signal=$1 grace=$2 pid listed=
  local -a by_session=() by_group=()
  shift 2
  jobs_stop "$signal" "$@"
  for pid; do
    if [ "${job_kind[$pid]:-}" = session ]; then by_session+=("$pid"); else by_group+=("$pid"); fi
  done
  if ((${#by_session[@]} > 0)); then
    procs_end -s "$grace" "${by_session[@]}" || :
    listed=$procs_left
  fi
  if ((${#by_group[@]} > 0)); then
    procs_end -g "$grace" "${by_group[@]}" || :
    listed+=${listed:+${procs_left:+$'\n'}}$procs_left
  fi
  procs_left=$listed
  say_left
}

# ---- Steps

# What run_step uses: the script's name for its lines, how long what a step
# left has to end by itself, and the last step that ran.
step_script=${step_script:-${0##*/}}
step_grace=${step_grace:-5}
step_last=

# steps_take_signals: from now on an interrupt, termination or hangup that
# reaches this script, sent to its group or to it alone, goes to the step
# under way; run_step then ends the script once that step has ended.
steps_take_signals() { catch_signals return; }

# steps_interrupted [NAME]: when a signal came, ends the script by it with
# a line naming the step NAME it interrupted, or saying between which steps
# it came.
steps_interrupted() {
  ((${#signals_caught[@]} > 0)) || return 0
  if [ -n "${1:-}" ]; then
    say "$step_script: $1 interrupted by ${signals_caught[0]}"
  elif [ -n "${step_next:-}" ]; then
    say "$step_script: interrupted by ${signals_caught[0]} before $step_next"
  else
    say "$step_script: interrupted by ${signals_caught[0]} after ${step_last:-its start}"
  fi
  end_by_signal
}

# run_step NAME COMMAND...: runs one step of the script in a session of its
# own and waits for it. Once the step has ended, what it left in its session
# has the grace to end, then is killed and listed. Ends the script, with a
# last line naming the step, when the step failed or left processes running
# (status 1), or when an interrupt, termination or hangup came (status 130,
# 143 or 129, once the step has ended what it started).
run_step() {
  local name=$1 step ended status=0
  shift
  step_next=$name steps_interrupted
  job_start step session "$@"
  job_wait ended "$step" || status=$?
  jobs_end "${signals_caught[0]:-TERM}" "$step_grace" "$step"
  step_ended "$name" "$status"
}

# run_step_here NAME COMMAND...: runs one step in the foreground, in the
# script's own process group, where it can ask at the terminal; a Ctrl-C
# reaches it directly. Ends the script as run_step does, once the step has
# ended. (An interrupt, termination or hangup sent to the script alone
# meanwhile is recorded and acted on once the step has ended; an interrupt
# that comes just as the step starts or ends may be taken by bash for the
# step's, and lost.)
run_step_here() {
  local name=$1 status=0
  shift
  step_next=$name steps_interrupted
  procs_left=
  "$@" || status=$?
  step_ended "$name" "$status"
}

# step_ended NAME STATUS: after a step: ends the script, with a last line
# naming the step, when a signal came, the step failed or it left
# processes running.
step_ended() {
  step_last=$1
  steps_interrupted "$1"
  if (($2 != 0)); then
    say "$step_script: $1 FAILED (status $2)"
    exit "$2"
  fi
  if [ -n "$procs_left" ]; then
    say "$step_script: $1 FAILED (it left processes running)"
    exit 1
  fi
}

# steps_done TEXT: after the last step: the line TEXT, unless a signal came.
steps_done() {
  steps_interrupted
  say "$step_script: $1"
}
