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

source "$(dirname "${BASH_SOURCE[0]}")/common.sh" || exit 1
source "$vxe_root/scripts/processes.sh" || exit 1
export ASAN_OPTIONS=${ASAN_OPTIONS:-$VXE_ASAN_OPTIONS}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-$VXE_UBSAN_OPTIONS}

# Each program's whole output, from this run only.
logs=$build/run_whole
rm -rf "$logs"
mkdir -p "$logs" || exit 1

# "program<TAB>folder<TAB>extra options" for each program with GoogleTest
# cases, from the commands and folders ctest lists for its cases. ctest
# lists the tests of a copy of the build's test lists, so that the log it
# writes goes there, not over the log of the build's last CTest run. It
# writes the program with a backslash before each blank.
(cd "$build" && find . -path ./run_whole -prune -o -name CTestTestfile.cmake -print) |
  while IFS= read -r list; do
    mkdir -p "$logs/tests/${list%/*}" && cp "$build/$list" "$logs/tests/$list"
  done
mapfile -t programs < <(ctest --test-dir "$logs/tests" -N -V 2>/dev/null | awk '
  / Test command: / {
    command = $0
    sub(/.* Test command: /, "", command)
    program = ""
    for (i = 1; i <= length(command); i++) {
      c = substr(command, i, 1)
      if (c == "\\") c = substr(command, ++i, 1)
      else if (c == " ") break
      program = program c
    }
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
# its group left is ended (processes.sh).
declare -A run_program run_folder run_seed run_began

# run_one PROGRAM FOLDER SEED EXTRA: one whole run, in its job.
run_one() {
  cd "$2" || exit
  # shellcheck disable=SC2086  # no option or one
  timeout --foreground --kill-after=2 "$bound" "$1" --gtest_shuffle --gtest_random_seed="$3" $4
  exit
}

# start_one PROGRAM FOLDER EXTRA: starts one whole run, its output to its log.
start_one() {
  local program=$1 folder=$2 extra=$3 seed pid
  # GoogleTest takes seeds from 1 to 99999 (0 would take one from the clock).
  seed=$((SRANDOM % 99999 + 1))
  job_start pid group run_one "$program" "$folder" "$seed" "$extra" >"$logs/$(basename "$program").log" 2>&1
  run_program[$pid]=$program
  run_folder[$pid]=$folder
  run_seed[$pid]=$seed
  run_began[$pid]=$SECONDS
}

# report_one PID STATUS: a line saying how the run that was job PID went;
# fails when it failed. The run is forgotten only once what it left has
# ended; an interrupt meanwhile ends that at once, and then the rest.
report_one() {
  local pid=$1 status=$2 program name folder seed out took why
  program=${run_program[$pid]} folder=${run_folder[$pid]} seed=${run_seed[$pid]}
  took=$((SECONDS - run_began[$pid]))
  name=$(basename "$program")
  out=$logs/$name.log
  sed -n "s/^Note: \(Randomizing tests' orders with a seed of .*\)/$name: \1/p" "$out"
  procs_end -g "$grace" "$pid" || :
  unset "run_program[$pid]"
  if signal_came; then
    say_left
    stop_on_signal
  fi
  if ((took >= bound)); then
    why="stopped at its bound of $bound s"
  elif [ "$status" != 0 ]; then
    why="status $status"
  elif [ -n "$procs_left" ]; then
    why="it left processes running"
  else
    echo "$name: passed, $(sed -n 's/^\[  PASSED  \] \(.*\)\.$/\1/p' "$out") in $took s"
    return 0
  fi
  echo "$name: FAILED ($why, after $took s; again, in $folder: $program --gtest_shuffle --gtest_random_seed=$seed)"
  say_left
  vxe_why_failed "$out" "$status" 40 "$out"
  return 1
}

# stop_on_signal: when an interrupt, termination or hangup has come, every
# run still going is asked to end (timeout passes the request on to the
# program, and kills it 2 s after), and waited for; what every run not yet
# forgotten left is ended; then this script ends by the same signal.
stop_on_signal() {
  signal_came || return 0
  say "run_whole: ${signals_caught[0]}, ending the programs still running"
  jobs_end TERM "$grace" "${!run_program[@]}"
  end_by_signal
}

# finish_one: waits for the next run to end and reports it; fails when it
# failed.
finish_one() {
  local pid status=0
  job_wait pid "${!run_program[@]}" || status=$?
  stop_on_signal
  report_one "$pid" "$status"
}

catch_signals return
failed=0
running=0
for line in "${programs[@]}"; do
  IFS=$'\t' read -r program folder extra <<<"$line"
  if ((running >= jobs)); then
    finish_one || failed=$((failed + 1))
    running=$((running - 1))
  fi
  stop_on_signal
  start_one "$program" "$folder" "$extra"
  running=$((running + 1))
done
while ((running > 0)); do
  finish_one || failed=$((failed + 1))
  running=$((running - 1))
done
stop_on_signal

if ((failed > 0)); then
  echo "run_whole: $failed of ${#programs[@]} test programs FAILED run whole"
  exit 1
fi
echo "run_whole: all ${#programs[@]} test programs pass run whole"
