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
# (default 1). Fails when any program fails or runs over ten minutes.
set -uo pipefail
build=${1:?usage: run_whole.sh BUILD_DIR [JOBS]}
jobs=${2:-1}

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

# run_one PROGRAM FOLDER EXTRA: one whole run; its output to a file of its
# own, and a line saying how it went.
run_one() {
  local program=$1 folder=$2 extra=$3 name seed out status
  name=$(basename "$program")
  seed=$((RANDOM % 99999 + 1))
  out="$work/$name.log"
  # shellcheck disable=SC2086  # no option or one
  (cd "$folder" && exec timeout 600 "$program" --gtest_shuffle --gtest_random_seed="$seed" $extra) >"$out" 2>&1
  status=$?
  sed -n "s/^Note: \(Randomizing tests' orders with a seed of .*\)/$name: \1/p" "$out"
  if [ "$status" = 0 ]; then
    echo "$name: passed, $(sed -n 's/^\[  PASSED  \] //p' "$out")"
  else
    echo "$name: FAILED (status $status; again, in $folder: $program --gtest_shuffle --gtest_random_seed=$seed)"
    # The failed cases, or where it stopped when it did not get to the end.
    grep -E '^\[  FAILED  \] .* \([0-9]+ ms\)$|^SUMMARY: |runtime error' "$out" | head -n 20 | sed 's/^/    /'
    grep -q '^\[==========\] .* ran\.' "$out" || tail -n 5 "$out" | sed 's/^/    /'
    return 1
  fi
}

failed=0
running=0
while IFS=$'\t' read -r program folder extra; do
  if ((running >= jobs)); then
    wait -n || failed=$((failed + 1))
    running=$((running - 1))
  fi
  run_one "$program" "$folder" "$extra" &
  running=$((running + 1))
done <"$work/programs"
while ((running > 0)); do
  wait -n || failed=$((failed + 1))
  running=$((running - 1))
done

total=$(wc -l <"$work/programs")
if ((failed > 0)); then
  echo "run_whole: $failed of $total test programs FAILED run whole"
  exit 1
fi
echo "run_whole: all $total test programs pass run whole"
