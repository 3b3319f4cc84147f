#!/usr/bin/env bash
# Checks that each script that makes a temporary folder stops at once, with
# one line saying so and status 1, when none can be made (TMPDIR names a
# folder that does not exist): it writes nothing elsewhere and ends nothing,
# not even a process started beside it.
#
# Each script runs in a PID namespace and a mount table of its own, in which
# the filesystem root is read-only and only this test's folder can be
# written: a script that went on with an empty folder name could neither
# write at the root nor end any process outside the namespace. Skipped, with
# a line saying why, where such a namespace cannot be made.
#
# An interrupt, termination or hangup ends the test by it, with a line,
# before it judges another case; the namespace under way is ended with its
# first process, which takes no signal from outside it but a kill.
#
#   scripts/tests/no_temp_folder_test.sh
set -uo pipefail
# Signals taken first (as in fakes.sh).
source "$(dirname "$0")/../processes.sh" || exit 1
catch_signals end no_temp_folder_test "ending its namespace"
# The namespace under way: a session of its own, which its first process
# leads.
dir='' space=''
space_exit() {
  { [ -z "$space" ] || procs_end -s 0 "$space"; wait; } 2>/dev/null
  [ -z "$dir" ] || rm -rf "$dir"
}
exit_trap space_exit
source "$(dirname "$0")/../common.sh" || exit 1
root=$vxe_root
vxe_temp_folder dir no_temp_folder_test

skip() {
  echo "no_temp_folder_test: skipped ($1)"
  exit 0
}
for make_space in "unshare -pfm --mount-proc" "unshare -rpfm --mount-proc"; do
  why=$($make_space true 2>&1) && break
  make_space=
done
signal_point
[ -n "$make_space" ] || skip "no PID namespace of its own: ${why##*$'\n'}"

# A build folder with a game, a test server and a fuzz harness that are
# never run: the scripts must stop before.
for program in client/veltmoor tools/test_server tests/fuzz/fuzz_fake; do
  mkdir -p "$dir/build/${program%/*}"
  printf '#!/bin/sh\nexit 0\n' >"$dir/build/$program"
  chmod +x "$dir/build/$program"
done
mkdir -p "$dir/shots"

# In the namespace: the test's folder writable, the root read-only, a
# process started beside the script, then the script run with TMPDIR
# naming no folder. Prints the script's status and whether the process
# beside it still runs, after the script's output; status 77 where the
# root cannot be made read-only.
# shellcheck disable=SC2016  # expanded by the shell in the namespace
inside='
  mount --bind "$1" "$1" && mount -o remount,bind,ro / || exit 77
  sleep 600 &
  beside=$!
  cd "$1" || exit 1
  shift
  TMPDIR=/no/such/folder timeout 120 "$@" >out 2>&1
  echo "status $?" >>verdict
  kill -0 "$beside" 2>/dev/null && echo "beside: running" >>verdict
  exit 0'

failed=0
# case WHO SKIPPED SCRIPT ARG...: runs the script in the namespace; WHO is
# how its line begins, SKIPPED how its line begins when it skips for want of
# a tool (the case is then skipped too).
case_of() {
  local who=$1 skipped=$2 want ended status=0
  shift 2
  rm -f "$dir/out" "$dir/verdict"
  # shellcheck disable=SC2086  # the command and its options
  job_start space session $make_space bash -c "$inside" inside "$dir" "$@"
  job_wait ended "$space" || status=$?
  space=
  signal_point
  case $status in
    0) ;;
    77) skip "the root cannot be made read-only in a mount table of its own" ;;
    *) echo "no_temp_folder_test: FAILED: the namespace for $who did not run"; failed=1; return ;;
  esac
  if [ -n "$skipped" ] && grep -q "^$skipped" "$dir/out"; then
    echo "no_temp_folder_test: $who skipped: $(head -1 "$dir/out")"
    return
  fi
  want="$who: cannot make a temporary folder (*/no/such/folder/*)"
  # shellcheck disable=SC2053  # a pattern
  if [ "$(wc -l <"$dir/out")" != 1 ] || [[ $(cat "$dir/out") != $want ]] || [ "$(cat "$dir/verdict")" != $'status 1\nbeside: running' ]; then
    # A signal meanwhile may have ended a command of the check.
    signal_point
    echo "no_temp_folder_test: FAILED: $*"
    echo "  wanted the one line \"$want\", status 1 and the process beside it running; got:"
    sed 's/^/  | /' "$dir/out" "$dir/verdict"
    failed=1
  fi
}

case_of run_whole_test "" bash "$root/scripts/tests/run_whole_test.sh"
case_of run_corpora "" env FUZZ_SECONDS=1 bash "$root/tests/fuzz/run_corpora.sh" "$dir/build"
case_of "session cycles" "session cycles: skipped" bash "$root/scripts/session_cycles.sh" "$dir/build" 1
case_of "desktop check" "desktop check skipped" bash "$root/scripts/desktop_check.sh" "$dir/build" "$dir/shots"

signal_point
((failed == 0)) || exit 1
echo "no_temp_folder_test: passed"
