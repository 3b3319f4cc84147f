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
# a process of its own behind. An interrupt, termination or hangup ends
# every program still running, and whatever they started, before this
# script ends.
set -uo pipefail
build=${1:?usage: run_whole.sh BUILD_DIR [JOBS]}
jobs=${2:-1}

# Bound of one program's run, in seconds: ten times the longest (test_d3d,
# two and a half minutes here with eight programs at once on a busy
# machine, under the sanitizers).
bound=1500

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "program<TAB>folder<TAB>extra options" for each program with GoogleTest
# cases, from the commands and folders ctest lists for its cases.
ctest --test-dir "$build" -N -V 2>/dev/null | awk '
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
  }' >"$work/programs"
if [ ! -s "$work/programs" ]; then
  echo "run_whole: no GoogleTest program in $build" >&2
  exit 1
fi

# Each run is a job of this shell: timeout, which leads a process group of
# its own holding the program and whatever the program starts. A program
# that only takes note of a termination request (the game's own handler
# does) is killed 2 s after it. Keyed by that job's process id.
declare -A run_program run_folder run_seed run_began

# start_one PROGRAM FOLDER EXTRA: starts one whole run, its output to a file
# of its own.
start_one() {
  local program=$1 folder=$2 extra=$3 seed pid
  seed=$((RANDOM % 99999 + 1))
  # shellcheck disable=SC2086  # no option or one
  (cd "$folder" && exec timeout --kill-after=2 "$bound" "$program" --gtest_shuffle --gtest_random_seed="$seed" $extra) \
    >"$work/$(basename "$program").log" 2>&1 &
  pid=$!
  run_program[$pid]=$program
  run_folder[$pid]=$folder
  run_seed[$pid]=$seed
  run_began[$pid]=$SECONDS
}

# left_behind PID: once the run whose job was PID has ended, ends what of
# its process group still runs and lists it. What is on its way out has
# 5 s to go.
left_behind() {
  wait_group_gone "$1" 50 && return 0
  pgrep -g "$1" -a | sed 's/^/    left running, now ended: /'
  pkill -KILL -g "$1"
}

# wait_group_gone GROUP TENTHS: waits up to TENTHS tenths of a second for
# the process group to have no member left.
wait_group_gone() {
  local i
  for ((i = 0; i <= $2; i++)); do
    pgrep -g "$1" >/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# report_one PID STATUS: a line saying how the run that was job PID went;
# fails when it failed.
report_one() {
  local pid=$1 status=$2 program name folder seed out took why
  program=${run_program[$pid]} folder=${run_folder[$pid]} seed=${run_seed[$pid]}
  took=$((SECONDS - run_began[$pid]))
  unset "run_program[$pid]"
  name=$(basename "$program")
  out="$work/$name.log"
  sed -n "s/^Note: \(Randomizing tests' orders with a seed of .*\)/$name: \1/p" "$out"
  left_behind "$pid" >"$work/left"
  if ((took >= bound)); then
    why="stopped at its bound of $bound s"
  elif [ "$status" != 0 ]; then
    why="status $status"
  elif [ -s "$work/left" ]; then
    why="it left processes running"
  else
    echo "$name: passed, $(sed -n 's/^\[  PASSED  \] \(.*\)\.$/\1/p' "$out") in $took s"
    return 0
  fi
  echo "$name: FAILED ($why, after $took s; again, in $folder: $program --gtest_shuffle --gtest_random_seed=$seed)"
  # The failed cases, or where it stopped when it did not get to the end.
  grep -E '^\[  FAILED  \] .* \([0-9]+ ms\)$|^SUMMARY: |runtime error' "$out" | head -n 20 | sed 's/^/    /'
  grep -q '^\[==========\] .* ran\.' "$out" || tail -n 5 "$out" | sed 's/^/    /'
  cat "$work/left"
  return 1
}

# On an interrupt, termination or hangup: every run still going is asked to
# end (timeout passes the request on to its whole group), waited for, and
# anything of it left is ended; then this script ends by the same signal.
stop_runs() {
  local pid
  trap '' INT TERM HUP
  echo "run_whole: $1, ending the programs still running"
  for pid in $(jobs -rp); do kill -TERM "$pid" 2>/dev/null; done
  # Quietly: a run that had to be killed is no news here.
  wait 2>/dev/null
  for pid in "${!run_program[@]}"; do left_behind "$pid"; done
  rm -rf "$work"
  trap - "$1" EXIT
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
while IFS=$'\t' read -r program folder extra; do
  if ((running >= jobs)); then
    finish_one || failed=$((failed + 1))
    running=$((running - 1))
  fi
  start_one "$program" "$folder" "$extra"
  running=$((running + 1))
done <"$work/programs"
while ((running > 0)); do
  finish_one || failed=$((failed + 1))
  running=$((running - 1))
done

total=$(wc -l <"$work/programs")
if ((failed > 0)); then
  echo "run_whole: $failed of $total test programs FAILED run whole"
  exit 1
fi
echo "run_whole: all $total test programs pass run whole"
