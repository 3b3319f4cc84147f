#!/usr/bin/env bash
# Runs every libFuzzer harness of a fuzz build over its seed corpus and fails
# on the first crash, leak or sanitizer report.
#
#   tests/fuzz/run_corpora.sh BUILD_DIR
#
# Harnesses are the executables BUILD_DIR/tests/fuzz/fuzz_*; the seeds of
# fuzz_NAME are the files in tests/fuzz/corpus/fuzz_NAME/. With FUZZ_SECONDS
# set, each harness then also fuzzes for that many seconds from its seeds
# (new inputs go to a scratch folder, crashes to tests/fuzz/findings/).
#
# A harness's whole output goes to BUILD_DIR/NAME.log (NAME.fuzz.log while
# fuzzing), and the input a harness fails on over its seeds to
# BUILD_DIR/run_corpora/, emptied at each run. A failure shows why in a few
# lines (scripts/why_failed.awk: the sanitizer's error, the first frames of
# the project's own code, its summary), then the input it failed on.
#
# Each harness runs in a process group of its own. An interrupt, termination
# or hangup, sent to this script's group or to it alone, is passed on to the
# harness under way, which it ends; once that harness and what it started
# have ended, this script ends by the same signal, with one line saying so,
# and starts no harness after it.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd) || exit 1
source "$here/../../scripts/common.sh" || exit 1
source "$vxe_root/scripts/processes.sh" || exit 1
catch_signals return
build=${1:?usage: run_corpora.sh BUILD_DIR}
bin_dir="$build/tests/fuzz"
findings="$here/findings"

shopt -s nullglob
harnesses=("$bin_dir"/fuzz_*)
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "run_corpora: no harness in $bin_dir" >&2
  exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-$VXE_ASAN_OPTIONS}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-$VXE_UBSAN_OPTIONS}

# New inputs while fuzzing go to a scratch folder, gone when the script ends.
scratch=
if [ -n "${FUZZ_SECONDS:-}" ]; then
  vxe_temp_folder scratch run_corpora
  trap 'rm -rf "$scratch"' EXIT
fi

# ended_between WHERE: when a signal came while no harness ran, ends the
# script by it, with a line saying where (before the next harness, or after
# the last).
ended_between() {
  signal_came || return 0
  say "run_corpora: ${signals_caught[0]}, ending $1"
  end_by_signal
}

# run_harness WHAT LOG EXE ARG...: runs the harness EXE with the arguments,
# its output to LOG, in a process group of its own, and waits for it; sets
# status. When a signal comes meanwhile the harness is passed it, and once
# it and what it started have ended, the script ends by the signal, with a
# line naming WHAT it ended: what the harness did then is no failure of its
# own.
#
# libFuzzer's own handlers of an interrupt and a termination request are
# left off, so that the signal's default action ends a harness at once: its
# handler, run during the leak check at the harness's exit, waits for ever
# on a lock that check holds (a harness was seen still running a minute
# after an interrupt, in its handler).
run_harness() {
  local what=$1 log=$2 exe=$3 pid ended
  shift 3
  ended_between "before $what"
  job_start pid group env TMPDIR="$artifacts" "$exe" -handle_int=0 -handle_term=0 "$@" >"$log" 2>&1
  status=0
  job_wait ended "$pid" || status=$?
  # A signal that came, even as the harness ended, ends the run: the status
  # may then be the signal's.
  if [ -n "$ended" ] && ! signal_came; then
    return 0
  fi
  say "run_corpora: ${signals_caught[0]}, ending $what"
  jobs_end "${signals_caught[0]}" 5 "$pid"
  end_by_signal
}

# why_failed LOG STATUS: the lines of a failed run's log (its status STATUS)
# that say why, then the input it failed on, as libFuzzer wrote it.
why_failed() {
  local input
  vxe_why_failed "$1" "$2" 40 >&2
  input=$(sed -n 's/.*; Test unit written to //p' "$1" | tail -n 1)
  [ -z "$input" ] || echo "    the input it failed on: $input" >&2
}

# libFuzzer writes the input a harness fails on to the current folder unless
# told where: the seeds' go to the build folder, not into the checkout, and
# so do the scratch files a harness that crashes leaves.
artifacts="$build/run_corpora"
rm -rf "$artifacts"
mkdir -p "$artifacts" || exit 1

failed=0
ran=0
for exe in "${harnesses[@]}"; do
  [[ -x $exe && -f $exe ]] || continue
  name=${exe##*/}
  corpus="$here/corpus/$name"
  seeds=("$corpus"/*)
  if [ ${#seeds[@]} -eq 0 ]; then
    echo "run_corpora: $name has no seeds in $corpus" >&2
    failed=1
    continue
  fi
  echo "== $name: ${#seeds[@]} seeds"
  run_harness "$name" "$build/$name.log" "$exe" -runs=0 -artifact_prefix="$artifacts/$name-" "$corpus"
  if [ $status -ne 0 ]; then
    echo "run_corpora: $name FAILED over its seeds (log: $build/$name.log)" >&2
    why_failed "$build/$name.log" $status
    failed=1
    continue
  fi
  if [ -n "${FUZZ_SECONDS:-}" ]; then
    mkdir -p "$findings" "$scratch/$name"
    run_harness "$name fuzzing" "$build/$name.fuzz.log" "$exe" -max_total_time="$FUZZ_SECONDS" \
      -artifact_prefix="$findings/$name-" "$scratch/$name" "$corpus"
    if [ $status -ne 0 ]; then
      echo "run_corpora: $name FAILED while fuzzing (log: $build/$name.fuzz.log)" >&2
      why_failed "$build/$name.fuzz.log" $status
      failed=1
    fi
  fi
  ran=$((ran + 1))
done
ended_between "after the last harness"

if [ $failed -ne 0 ]; then
  echo "run_corpora: a harness failed" >&2
  exit 1
fi
echo "run_corpora: $ran harnesses ran clean"
