#!/usr/bin/env bash
# Runs every GoogleTest program of a test build whole, once each, with its
# cases in a shuffled order; the seed of each run is printed with the
# program's name, so a failing order can be run again:
#
#   PROGRAM --gtest_shuffle --gtest_random_seed=SEED
#
#   scripts/run_whole.sh BUILD_DIR [JOBS]
#
# The programs are those ctest runs case by case (found from its test
# list), run in the folder ctest runs them in; JOBS of them at a time
# (default 1). Fails when any program fails, runs over its bound or leaves
# a process of its own behind; a failure shows why in a few tens of lines,
# and the program's whole output stays in BUILD_DIR/run_whole/. An
# interrupt, termination or hangup ends every program still running, and
# whatever they started, before this script ends.
#
# RUN_WHOLE_GRACE (seconds, default 5): how long what a finished program
# left running has to end by itself before it is killed.
set -uo pipefail
build=${1:?usage: run_whole.sh BUILD_DIR [JOBS]}
jobs=${2:-1}
grace=${RUN_WHOLE_GRACE:-5}

# Bound of one program's run, in seconds: ten times the longest (test_d3d,
# two and a half minutes here with eight programs at once on a busy
# machine, under the sanitizers).
bound=1500

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Each program's whole output, from this run only.
logs=$build/run_whole
rm -rf "$logs"
mkdir -p "$logs" || exit 1

# "program<TAB>folder<TAB>extra options" for each program with GoogleTest
# cases, from the commands and folders ctest lists for its cases.
mapfile -t programs < <(ctest --test-dir "$build" -N -V 2>/dev/null | awk '
  / Test command: / {
    command = $0
    sub(/.* Test command: /, "", command)
    split(command, words, " ")
    program = words[1]
    if (command !~ /--gtest_filter=/) program = ""
    extra[program] = (command ~ /--gtest_also_run_disabled_tests/) ? "--gtest_also_run_disabled_tests" : ""
  }
  / Working Directory: / && program != "" {
    folder = $0
    sub(/.* Working Directory: /, "", folder)
    if (!(program in seen)) { seen[program] = 1; print program "\t" folder "\t" extra[program] }
  }')
if ((${#programs[@]} == 0)); then
  echo "run_whole: no GoogleTest program in $build" >&2
  exit 1
fi

# Each run is a job of this shell leading a process group of its own: a
# subshell, timeout, the program and whatever the program starts. The
# subshell waits for timeout rather than becoming it (the exit after it), so
# that a program's death by a signal is told in its log, not here. A program
# that only takes note of a termination request (the game's own handler
# does) is killed 2 s after it. Keyed by that job's process id, until what
# its group left is ended.
declare -A run_program run_folder run_seed run_began
left=

# start_one PROGRAM FOLDER EXTRA: starts one whole run, its output to its log.
start_one() {
  local program=$1 folder=$2 extra=$3 seed pid
  seed=$((RANDOM % 99999 + 1))
  set -m
  # shellcheck disable=SC2086  # no option or one
  (cd "$folder" && timeout --foreground --kill-after=2 "$bound" "$program" --gtest_shuffle --gtest_random_seed="$seed" $extra
    exit) >"$logs/$(basename "$program").log" 2>&1 &
  pid=$!
  set +m
  run_program[$pid]=$program
  run_folder[$pid]=$folder
  run_seed[$pid]=$seed
  run_began[$pid]=$SECONDS
}

# groups_gone SECONDS GROUP...: waits until none of the process groups has
# a member left, SECONDS at most by the clock; fails if one still has.
groups_gone() {
  local until=$((${EPOCHREALTIME//[.,]/} + $1 * 1000000)) group
  shift
  for group; do
    while pgrep -g "$group" >/dev/null; do
      ((${EPOCHREALTIME//[.,]/} < until)) || return 1
      sleep 0.1
    done
  done
}

# end_groups GROUP...: once the runs that led these groups have ended, what
# of them still runs has the grace to end; what is left then is listed in
# $left, killed and waited for (gone once reaped, at once on a quiet
# machine).
end_groups() {
  local group listed
  left=
  groups_gone "$grace" "$@" && return 0
  for group; do
    listed=$(pgrep -g "$group" -a | sed 's/^/    left running, now ended: /')
    [ -z "$listed" ] || left+=$listed$'\n'
    pkill -KILL -g "$group"
  done
  groups_gone 60 "$@"
}

# why_failed LOG STATUS: the lines of a failed run's output (its status
# STATUS) that say why, at most 40: each failure as GoogleTest prints it (12
# lines of each at most) and its case's end, a sanitizer's report in short
# (its error, the first frames, its summary), the case the program was in
# if it stopped before its end, and its last lines when nothing else says
# why it failed.
why_failed() {
  awk -v most=40 -v file="$1" -v status="$2" '
    function keep(line) { if (kept++ < most) print "    " line }
    function failure_ends() {
      if (failure > 13) keep("[... " failure - 13 " more lines of that failure]")
      failure = 0
    }
    { last[NR % 10] = $0 }
    /^\[  DEATH   \] / && failure { if (failure++ <= 12) keep($0); next }
    /^\[/ { failure_ends() }
    /^\[ RUN      \] / { running = substr($0, 14) }
    /^\[       OK \] / { running = "" }
    /^\[  FAILED  \] .* \([0-9]+ ms\)$/ { keep($0); running = "" }
    /^\[==========\] .* ran\./ { ended = 1 }
    / Failure$/ && !/^\[/ { failure_ends(); failure = 1 }
    /^==[0-9]+==ERROR: |: runtime error: / && !/^\[/ {
      failure_ends(); keep($0); report = 1; frames = 0; said = 1; next
    }
    /^SUMMARY: / { keep($0); report = 0; next }
    report && /^ *#[0-9]+ / { if (frames++ < 6) keep($0); next }
    report && frames { report = 0 }
    report && NF && ++report <= 3 { keep($0) }
    failure { if (failure++ <= 12) keep($0) }
    END {
      failure_ends()
      if (!ended && running != "") keep("[stopped in " running "]")
      if (!said && (!ended || (!kept && status != 0))) for (i = NR - 9; i <= NR; i++) if (i > 0) keep(last[i % 10])
      if (kept > most) print "    [... " kept - most " more lines]"
      print "    the whole output: " file
    }' "$1"
}

# report_one PID STATUS: a line saying how the run that was job PID went;
# fails when it failed. The run is forgotten only once what it left has
# ended, so that an interrupt meanwhile ends that too.
report_one() {
  local pid=$1 status=$2 program name folder seed out took why
  program=${run_program[$pid]} folder=${run_folder[$pid]} seed=${run_seed[$pid]}
  took=$((SECONDS - run_began[$pid]))
  name=$(basename "$program")
  out=$logs/$name.log
  sed -n "s/^Note: \(Randomizing tests' orders with a seed of .*\)/$name: \1/p" "$out"
  end_groups "$pid"
  unset "run_program[$pid]"
  if ((took >= bound)); then
    why="stopped at its bound of $bound s"
  elif [ "$status" != 0 ]; then
    why="status $status"
  elif [ -n "$left" ]; then
    why="it left processes running"
  else
    echo "$name: passed, $(sed -n 's/^\[  PASSED  \] \(.*\)\.$/\1/p' "$out") in $took s"
    return 0
  fi
  echo "$name: FAILED ($why, after $took s; again, in $folder: $program --gtest_shuffle --gtest_random_seed=$seed)"
  printf %s "$left"
  why_failed "$out" "$status"
  return 1
}

# On an interrupt, termination or hangup: every run still going, and what
# every run not yet forgotten left, is asked to end (timeout passes the
# request on to the program, and kills it 2 s after), waited
# for, and what is left then is ended; then this script ends by the same
# signal.
stop_runs() {
  local pid groups
  trap '' INT TERM HUP
  echo "run_whole: $1, ending the programs still running"
  # A run just started may not be noted yet.
  groups=("${!run_program[@]}")
  for pid in $(jobs -p); do groups+=("$pid"); done
  for pid in "${groups[@]}"; do kill -TERM -- "-$pid" "$pid" 2>/dev/null; done
  # Quietly: a run that had to be killed is no news here.
  wait 2>/dev/null
  ((${#groups[@]} == 0)) || end_groups "${groups[@]}"
  printf %s "$left"
  trap - "$1"
  kill "-$1" $$
}
for signal in INT TERM HUP; do
  # shellcheck disable=SC2064  # the signal's name, now
  trap "stop_runs $signal" "$signal"
done

# finish_one: waits for the next run to end and reports it; fails when it
# failed.
finish_one() {
  local pid status
  # Quietly: a run killed at its bound is reported below.
  wait -n -p pid 2>/dev/null
  status=$?
  report_one "$pid" "$status"
}

failed=0
running=0
for line in "${programs[@]}"; do
  IFS=$'\t' read -r program folder extra <<<"$line"
  if ((running >= jobs)); then
    finish_one || failed=$((failed + 1))
    running=$((running - 1))
  fi
  start_one "$program" "$folder" "$extra"
  running=$((running + 1))
done
while ((running > 0)); do
  finish_one || failed=$((failed + 1))
  running=$((running - 1))
done

if ((failed > 0)); then
  echo "run_whole: $failed of ${#programs[@]} test programs FAILED run whole"
  exit 1
fi
echo "run_whole: all ${#programs[@]} test programs pass run whole"
